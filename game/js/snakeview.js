// The snake on screen, read straight from the core's body view. A plain chain of spheres for now;
// the painted tube replaces it.
import * as THREE from 'three';

const MAX_POINTS = 181;
const R = 0.66;

export class ZivorView {
  constructor(scene) {
    const mat = new THREE.MeshStandardMaterial({ color: '#4cc76a', roughness: 0.55 });
    this.body = new THREE.InstancedMesh(new THREE.SphereGeometry(R, 20, 14), mat, MAX_POINTS);
    this.body.castShadow = true;
    this.body.frustumCulled = false;
    this.body.count = 0;
    this.head = new THREE.Mesh(new THREE.SphereGeometry(R * 1.45, 28, 20), mat);
    this.head.castShadow = true;
    this.m = new THREE.Matrix4();
    scene.add(this.body, this.head);
  }

  setVisible(on) { this.body.visible = this.head.visible = on; }

  // points: Float32Array of (x, y, z, gap) per body point, the head first; count of them in use.
  update(points, count) {
    const n = Math.min(count, MAX_POINTS);
    this.head.position.set(points[0], points[1] + R * 1.45, points[2]);
    for (let i = 1; i < n; i++) {
      this.m.makeTranslation(points[4 * i], points[4 * i + 1] + R, points[4 * i + 2]);
      this.body.setMatrixAt(i - 1, this.m);
    }
    this.body.count = n - 1;
    this.body.instanceMatrix.needsUpdate = true;
  }
}
