// The scene's look: renderer, lens, fog, lights, graphics levels and sizing.
// The sky dome, clouds, environment light and bloom come with the valley on screen.
import * as THREE from 'three';

export const GFX = {
  high: { dpr: 1.5, shadow: 4096 },
  medium: { dpr: 1, shadow: 2048 },
  low: { dpr: 0.75, shadow: 1024 },
};

const SUN_DIR = new THREE.Vector3(0.45, 0.85, 0.55).normalize();

export class Look {
  constructor(canvas, { test, shot }) {
    this.fixedSize = test && !shot;
    this.level = 'high';
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: test });
    this.renderer.toneMapping = THREE.NeutralToneMapping;
    this.renderer.shadowMap.enabled = true;
    this.renderer.shadowMap.type = THREE.PCFSoftShadowMap;
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color('#a8d6ff');
    this.scene.fog = new THREE.Fog('#eaf0ff', 170, 720);
    this.camera = new THREE.PerspectiveCamera(60, 16 / 9, 0.1, 2400);

    this.sun = new THREE.DirectionalLight('#fff0d6', 2.3);
    this.sun.castShadow = true;
    Object.assign(this.sun.shadow.camera, { left: -55, right: 55, top: 55, bottom: -55, near: 1, far: 260 });
    this.sun.shadow.bias = -0.0004;
    this.sun.shadow.normalBias = 0.04;
    this.scene.add(this.sun, this.sun.target, new THREE.HemisphereLight('#d6e8ff', '#e9d6b8', 0.95));
  }

  applyGfx(level = this.level) {
    this.level = level;
    const g = GFX[level];
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, g.dpr));
    if (this.sun.shadow.mapSize.x !== g.shadow) {
      this.sun.shadow.mapSize.set(g.shadow, g.shadow);
      this.sun.shadow.map?.dispose();
      this.sun.shadow.map = null;
    }
  }

  resize() {
    const [w, h] = this.fixedSize ? [1280, 720] : [window.innerWidth, window.innerHeight];
    this.renderer.setSize(w, h, !this.fixedSize);
    this.camera.aspect = w / h;
    this.camera.updateProjectionMatrix();
    this.applyGfx();
  }

  // The camera pose from the core: position xyz, target xyz, fov.
  update(cam, focus) {
    this.camera.position.set(cam[0], cam[1], cam[2]);
    this.camera.lookAt(cam[3], cam[4], cam[5]);
    if (this.camera.fov !== cam[6]) {
      this.camera.fov = cam[6];
      this.camera.updateProjectionMatrix();
    }
    this.sun.target.position.copy(focus);
    this.sun.position.copy(focus).addScaledVector(SUN_DIR, 120);
  }

  draw() { this.renderer.render(this.scene, this.camera); }
}
