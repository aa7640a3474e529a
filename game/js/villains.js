// The regulators' bodies: the four rigged models, loaded once at boot and kept for the page's life.
import { loadGLB } from './kit.js';

export const KIND_FILES = ['banker', 'sec', 'irs', 'fed'];

export function loadVillains() {
  return Promise.all(KIND_FILES.map((k) => loadGLB(`assets/villains/${k}.glb`)));
}
