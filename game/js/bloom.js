// High's glow: what is brighter than a threshold is blurred at five ever-halving sizes, and the five
// blurs are added to the picture as it is tone-mapped into the canvas. Seven draws: the largest blur
// in two (across, picking out the bright parts as it reads the picture, then down), each smaller one
// in a single pass both ways (its pixels are few), and the picture with the glow added.
import { THREE } from './kit.js';
import { Pass, FullScreenQuad } from 'three/addons/postprocessing/Pass.js';

// Each size's Gaussian reaches this many of its own pixels either side, and weighs this much in the glow.
const REACH = [6, 10, 14, 18, 22];
const WEIGHT = [1.0, 0.8, 0.6, 0.4, 0.2];

const QUAD_VERTEX = /* glsl */`
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

// A Gaussian of `reach` pixels whose neighbouring taps are merged into one linearly filtered read.
function kernel(reach) {
  const sigma = reach / 3;
  const c = Array.from({ length: reach }, (_, i) => 0.39894 * Math.exp(-0.5 * i * i / (sigma * sigma)) / sigma);
  const offsets = [], weights = [];
  for (let i = 1; i < reach; i += 2) {
    const a = c[i], b = c[i + 1] ?? 0;
    offsets.push((i * a + (i + 1) * b) / (a + b));
    weights.push(a + b);
  }
  return { centre: c[0], offsets, weights };
}

// The most tap pairs a blur reads either way: the largest size's.
const MOST_PAIRS = kernel(Math.max(...REACH)).offsets.length;

// The blur of one size into its target: along `texel` (a texel of the target across or down), or
// both ways at once; `threshold` keeps only what is brighter, read from the picture itself. The
// pair count is a uniform, so that the sizes blurred alike share one program.
function blurMaterial(reach, { bothWays = false, threshold = null }) {
  const { centre, offsets, weights } = kernel(reach);
  const defines = { MOST_PAIRS };
  if (bothWays) defines.BOTH_WAYS = '';
  if (threshold !== null) defines.THRESHOLD = '';
  return new THREE.ShaderMaterial({
    defines,
    uniforms: {
      source: { value: null }, texel: { value: new THREE.Vector2() }, threshold: { value: threshold ?? 0 },
      centre: { value: centre }, pairs: { value: offsets.length }, offsets: { value: offsets }, weights: { value: weights },
    },
    vertexShader: QUAD_VERTEX,
    fragmentShader: /* glsl */`
      uniform sampler2D source;
      uniform vec2 texel;
      uniform int pairs;
      uniform float threshold, centre, offsets[MOST_PAIRS], weights[MOST_PAIRS];
      varying vec2 vUv;
      vec3 tap(vec2 uv) {
        vec3 c = texture2D(source, uv).rgb;
        #ifdef THRESHOLD
        c *= smoothstep(threshold, threshold + 0.01, luminance(c));
        #endif
        return c;
      }
      vec3 line(vec2 uv, vec2 along) {
        vec3 sum = centre * tap(uv);
        for (int i = 0; i < pairs; i++) {
          vec2 d = along * offsets[i];
          sum += weights[i] * (tap(uv + d) + tap(uv - d));
        }
        return sum;
      }
      void main() {
        #ifdef BOTH_WAYS
        vec2 across = vec2(texel.x, 0.0);
        vec3 sum = centre * line(vUv, across);
        for (int j = 0; j < pairs; j++) {
          vec2 d = vec2(0.0, texel.y * offsets[j]);
          sum += weights[j] * (line(vUv + d, across) + line(vUv - d, across));
        }
        #else
        vec3 sum = line(vUv, texel);
        #endif
        gl_FragColor = vec4(sum, 1.0);
      }`,
    depthTest: false,
    depthWrite: false,
  });
}

// The picture plus `strength` of the glow: every size's weight drawn `radius` of the way towards the
// reverse order (a wider radius favours the larger blurs), then tone-mapped into the canvas.
function outputMaterial(strength, radius) {
  return new THREE.ShaderMaterial({
    uniforms: {
      picture: { value: null },
      blurs: { value: [] },
      weights: { value: WEIGHT.map((w) => 3 * strength * THREE.MathUtils.lerp(w, 1.2 - w, radius)) },
    },
    vertexShader: QUAD_VERTEX,
    fragmentShader: /* glsl */`
      uniform sampler2D picture;
      uniform sampler2D blurs[${REACH.length}];
      uniform float weights[${REACH.length}];
      varying vec2 vUv;
      void main() {
        vec3 glow = vec3(0.0);
        #pragma unroll_loop_start
        for ( int i = 0; i < ${REACH.length}; i ++ ) {
          glow += weights[ i ] * texture2D( blurs[ i ], vUv ).rgb;
        }
        #pragma unroll_loop_end
        gl_FragColor = vec4(texture2D(picture, vUv).rgb + glow, 1.0);
        #include <tonemapping_fragment>
        #include <colorspace_fragment>
      }`,
    depthTest: false,
    depthWrite: false,
  });
}

// The chain's last pass: reads the picture the passes before drew and draws into the canvas.
export class BloomPass extends Pass {
  constructor(strength, radius, threshold) {
    super();
    this.needsSwap = false;
    this.strength = strength;
    this.radius = radius;
    this.threshold = threshold;
    const target = () => new THREE.WebGLRenderTarget(1, 1, { type: THREE.HalfFloatType, depthBuffer: false });
    this.across = target();
    this.blurs = REACH.map(target);
    this.materials = REACH.map((reach, i) => blurMaterial(reach, i === 0 ? { threshold } : { bothWays: true }));
    this.down = blurMaterial(REACH[0], {});
    this.output = outputMaterial(strength, radius);
    this.output.uniforms.blurs.value = this.blurs.map((t) => t.texture);
    this.quad = new FullScreenQuad(null);
  }

  // width, height: the picture's, in pixels; the largest blur is half as wide and high.
  setSize(width, height) {
    let w = width, h = height;
    for (const t of this.blurs) {
      w = Math.round(w / 2);
      h = Math.round(h / 2);
      t.setSize(w, h);
    }
    this.across.setSize(this.blurs[0].width, this.blurs[0].height);
  }

  render(renderer, writeBuffer, readBuffer) {
    const autoClear = renderer.autoClear;
    renderer.autoClear = false;  // each draw covers its whole target
    const [largest] = this.blurs;
    this.draw(renderer, this.materials[0], readBuffer.texture, this.across, 1 / largest.width, 0);
    this.draw(renderer, this.down, this.across.texture, largest, 0, 1 / largest.height);
    for (let i = 1; i < this.blurs.length; i++) {
      const t = this.blurs[i];
      this.draw(renderer, this.materials[i], this.blurs[i - 1].texture, t, 1 / t.width, 1 / t.height);
    }
    this.output.uniforms.picture.value = readBuffer.texture;
    this.quad.material = this.output;
    renderer.setRenderTarget(null);
    this.quad.render(renderer);
    renderer.autoClear = autoClear;
  }

  draw(renderer, material, source, target, dx, dy) {
    material.uniforms.source.value = source;
    material.uniforms.texel.value.set(dx, dy);
    this.quad.material = material;
    renderer.setRenderTarget(target);
    this.quad.render(renderer);
  }

  dispose() {
    for (const t of [this.across, ...this.blurs]) t.dispose();
    for (const m of [...this.materials, this.down, this.output]) m.dispose();
    this.quad.dispose();
  }
}
