// The page's persistent storage under "vn3d.*". Texts go to the core as they are; the core parses them
// and decides what to write. Blocked or full storage reads as empty and drops writes.
const PREFIX = 'vn3d.';

// keys: the short keys the core keeps (its STORED_KEYS table).
export function readStored(keys) {
  const out = {};
  for (const key of keys) {
    try {
      const text = localStorage.getItem(PREFIX + key);
      if (text !== null) out[key] = text;
    } catch { /* storage unavailable: defaults */ }
  }
  return out;
}

export function writeStored(key, text) {
  try { localStorage.setItem(PREFIX + key, text); } catch { /* blocked or full: dropped */ }
}
