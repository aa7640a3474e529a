// The medians of `runs` timings of fn, in milliseconds: wall-clock time and this process's CPU time
// (the second stays honest when other work shares the machine). Three untimed runs first let the
// engine finish compiling the hot code, which it does on other threads.
export function median(runs, fn) {
  for (let i = 0; i < 3; i++) fn();
  const wall = [], cpu = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now(), c = process.cpuUsage();
    fn();
    const used = process.cpuUsage(c);
    wall.push(performance.now() - t);
    cpu.push((used.user + used.system) / 1000);
  }
  const mid = (list) => list.sort((a, b) => a - b)[Math.floor(runs / 2)];
  return { wall: mid(wall), cpu: mid(cpu) };
}
