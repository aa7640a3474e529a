// The daily valley: one valley a day for everyone, its world seed made from the UTC date. Another
// valley is another page load (the valley, its meshes and props are built once per page), so the
// menu's button opens the page again on the other seed, and the loading card shows meanwhile.
const PREFIX = 'daily:';

// The UTC date of `now` as YYYY-MM-DD.
export const utcDate = (now = new Date()) => now.toISOString().slice(0, 10);

export const dailySeed = (now = new Date()) => PREFIX + utcDate(now);

// The date of a daily valley's seed, or null for any other seed.
export function dailyDate(seed) {
  return seed.startsWith(PREFIX) && /^\d{4}-\d{2}-\d{2}$/.test(seed.slice(PREFIX.length)) ? seed.slice(PREFIX.length) : null;
}

// The page's address on the other valley: today's from any other, the default one from a daily.
export function otherValley(href, seed, now = new Date()) {
  const url = new URL(href);
  if (dailyDate(seed)) url.searchParams.delete('seed');
  else url.searchParams.set('seed', dailySeed(now));
  return url.href;
}
