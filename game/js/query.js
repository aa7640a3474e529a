// The page query options, read once at load. Unknown or malformed values fall back to the defaults.
export function readQuery(search = location.search) {
  const q = new URLSearchParams(search);
  // an empty value is malformed too, not the number 0
  const run = Number(q.get('run')?.trim() || NaN);
  return {
    seed: q.get('seed') || 'genesis',
    run: Number.isFinite(run) ? run : 1,
    test: q.has('test'),
    shot: q.has('shot'),
    clean: q.has('clean'),
    film: q.has('film'),
    auto: q.has('auto'),
    classic: q.has('classic'),
  };
}
