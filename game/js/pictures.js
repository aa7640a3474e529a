// The pictures the model files carry, decoded straight from their bytes. GLTFLoader would give each
// one an object URL and fetch it back, a browser round trip per picture (58 of them at boot); and a
// picture that several files carry (the far trees wear the near trees' bark) is decoded and put on
// the GPU once, its textures sharing one source.
import * as THREE from 'three';

const DECODE = { premultiplyAlpha: 'none', colorSpaceConversion: 'none' };

// A GLTFLoader plugin (loader.register(parser => new EmbeddedPictures(parser, decoded))): embedded
// pictures become ImageBitmaps decoded off the main thread; pictures named by URL load as GLTFLoader
// does. `decoded`: the pictures decoded so far by the loader's files, by their bytes' hash
// ([{bytes, texture: its promise}]), shared by every file the loader reads.
export class EmbeddedPictures {
  constructor(parser, decoded) {
    this.name = 'embedded_pictures';
    const byUrl = parser.loadImageSource.bind(parser);
    parser.loadImageSource = (index, loader) => {
      const image = parser.json.images[index];
      if (image.bufferView === undefined) return byUrl(index, loader);
      return parser.getDependency('bufferView', image.bufferView)
        .then((bytes) => picture(decoded, new Uint8Array(bytes), image.mimeType))
        .then((texture) => texture.clone(), (err) => {
          console.error(`a model's picture ${image.name ?? index} could not be decoded: ${err.message}`);
          throw err;
        });
    };
  }
}

// The texture of the picture in `bytes`, decoded once for all the files that carry it.
function picture(decoded, bytes, type) {
  const key = hash(bytes);
  const same = decoded.get(key) ?? [];
  decoded.set(key, same);
  let entry = same.find((e) => equal(e.bytes, bytes));
  if (!entry) {
    entry = { bytes, texture: decode(bytes, type) };
    same.push(entry);
  }
  return entry.texture;
}

async function decode(bytes, type) {
  const texture = new THREE.Texture(await createImageBitmap(new Blob([bytes], { type }), DECODE));
  texture.needsUpdate = true;
  texture.userData.mimeType = type;
  return texture;
}

// FNV-1a over the bytes.
function hash(bytes) {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 0x01000193);
  return `${bytes.length}:${h >>> 0}`;
}

function equal(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
