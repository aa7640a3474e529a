// Where the ghost comes from: the record of the best run kept for a valley. Until replays are kept
// from one visit to the next, it is the best run this page has seen on each valley.
const kept = new Map();  // world seed -> { score, bytes }

// The run just over on `seed` (its score and record), kept when it beats the best so far.
export function keepRun(seed, score, bytes) {
  if (!(bytes instanceof Uint8Array)) return;
  const best = kept.get(seed);
  if (!best || score > best.score) kept.set(seed, { score, bytes });
}

// The best run's record on `seed`, or null.
export async function bestRecord(seed) {
  return kept.get(seed)?.bytes ?? null;
}
