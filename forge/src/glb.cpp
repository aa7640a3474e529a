/*
 * Builds a glTF document as JSON beside a growing binary chunk, then joins the two into one GLB
 * file. Geometry, skin matrices and clip keys go through accessor, which compresses them by way of
 * compressedView and store; WebP images are stored through view as they are. Entries refer to each
 * other by array index, so a texture must be added or reserved before the material that names it,
 * and a material before its mesh. bytes comes last and refuses to run while a reserved texture has
 * no image.
 */
#include "glb.h"

#include <meshoptimizer.h>

#include <cstring>
#include <stdexcept>

namespace forge {

using nlohmann::json;

namespace {

constexpr int FLOAT = 5126, UBYTE = 5121, USHORT = 5123, UINT = 5125;
constexpr int ARRAY_BUFFER = 34962, ELEMENT_ARRAY_BUFFER = 34963;
constexpr const char* MESHOPT = "EXT_meshopt_compression";
// Buffer 0 is the file's binary chunk: the images and the compressed streams. Buffer 1 holds no
// bytes: it is the space the streams are decoded into, which the views address.
constexpr int STORED = 0, DECODED = 1;

// The meshopt stream of `count` elements of `stride` bytes: triangle indices (2 or 4 bytes each)
// or any other tightly packed data.
std::vector<uint8_t> encode(const void* data, size_t count, size_t stride, bool triangles) {
  std::vector<uint8_t> out;
  if (triangles) {
    // The bound is the largest size a stream can take. The encoder returns the bytes it wrote, or
    // 0 on failure, and the second resize cuts the vector to that, so a failure leaves it empty
    // for the check below.
    out.resize(meshopt_encodeIndexBufferBound(count, count));
    out.resize(stride == 2 ? meshopt_encodeIndexBuffer(out.data(), out.size(), static_cast<const uint16_t*>(data), count)
                           : meshopt_encodeIndexBuffer(out.data(), out.size(), static_cast<const uint32_t*>(data), count));
  } else {
    out.resize(meshopt_encodeVertexBufferBound(count, stride));
    out.resize(meshopt_encodeVertexBuffer(out.data(), out.size(), data, count, stride));
  }
  if (out.empty()) throw std::logic_error("meshopt could not encode a stream");
  return out;
}

json vec(const float* v, int n) {
  json a = json::array();
  for (int i = 0; i < n; ++i) a.push_back(v[i]);
  return a;
}

// Lowest byte first whatever the machine's own order, as GLB is little-endian: 2 becomes 02 00 00
// 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

GlbWriter::GlbWriter() {
  // Other top-level arrays appear with their first push_back, so a file without skins has no empty
  // "skins" array, which glTF would not allow.
  doc_ = {{"asset", {{"version", "2.0"}, {"generator", "vorna-forge"}}},
          {"scene", 0},
          {"scenes", json::array({{{"nodes", json::array()}}})},
          {"nodes", json::array()}};
}

// Padding goes in before the data, so each piece starts on a multiple of 4: with 10 bytes stored,
// two zeros follow and the next piece starts at 12.
size_t GlbWriter::store(const void* data, size_t size) {
  while (bin_.size() % 4) bin_.push_back(0);
  size_t at = bin_.size();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bin_.insert(bin_.end(), p, p + size);
  return at;
}

int GlbWriter::view(const void* data, size_t size) {
  doc_["bufferViews"].push_back({{"buffer", STORED}, {"byteOffset", store(data, size)}, {"byteLength", size}});
  return int(doc_["bufferViews"].size()) - 1;
}

// Describes one piece of data twice: the outer view gives its place and size once decoded, the
// extension gives the stream's place in the file. An index target picks the triangle codec, which
// needs a count divisible by 3; other data needs a stride that is a multiple of 4, at most 256.
int GlbWriter::compressedView(const void* data, size_t count, size_t stride, int target) {
  bool triangles = target == ELEMENT_ARRAY_BUFFER;
  auto stream = encode(data, count, stride, triangles);
  json packed = {{"buffer", STORED},
                 {"byteOffset", store(stream.data(), stream.size())},
                 {"byteLength", stream.size()},
                 {"byteStride", stride},
                 {"count", count},
                 {"mode", triangles ? "TRIANGLES" : "ATTRIBUTES"}};
  json v = {{"buffer", DECODED}, {"byteOffset", decoded_}, {"byteLength", count * stride}};
  // Only space is counted here, no bytes are written. Rounding up keeps the next view aligned: 3
  // indices of 2 bytes take 6 bytes but move the offset by 8.
  decoded_ += (count * stride + 3) / 4 * 4;
  // 0 means no target, as for skins and clips, whose data is neither vertices nor indices.
  if (target) v["target"] = target;
  v["extensions"][MESHOPT] = packed;
  used_.insert(MESHOPT);
  doc_["bufferViews"].push_back(v);
  return int(doc_["bufferViews"].size()) - 1;
}

int GlbWriter::accessor(const void* data, size_t count, int componentType, const char* type, int components,
                        int target, bool withBounds) {
  size_t compSize = componentType == FLOAT || componentType == UINT ? 4 : componentType == USHORT ? 2 : 1;
  json a = {{"bufferView", compressedView(data, count, size_t(components) * compSize, target)},
            {"componentType", componentType},
            {"count", count},
            {"type", type}};
  // Bounds read the data as floats and start from the first element, so they may be asked for only
  // with FLOAT data and a count of at least 1. glTF requires them on positions and on key times.
  if (withBounds) {
    const float* f = static_cast<const float*>(data);
    std::vector<float> lo(f, f + components), hi(f, f + components);
    for (size_t i = 0; i < count; ++i)
      for (int c = 0; c < components; ++c) {
        lo[c] = std::min(lo[c], f[i * size_t(components) + size_t(c)]);
        hi[c] = std::max(hi[c], f[i * size_t(components) + size_t(c)]);
      }
    a["min"] = vec(lo.data(), components);
    a["max"] = vec(hi.data(), components);
  }
  doc_["accessors"].push_back(a);
  return int(doc_["accessors"].size()) - 1;
}

int GlbWriter::reserveTexture() {
  // The first texture creates the one sampler they all share: linear filtering, mipmaps when
  // shrinking, repeat both ways.
  if (!doc_.contains("samplers"))
    doc_["samplers"] = json::array({{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}});
  // A source of -1 marks a texture still waiting for its image; setTexture replaces it.
  doc_["textures"].push_back({{"sampler", 0}, {"extensions", {{"EXT_texture_webp", {{"source", -1}}}}}});
  used_.insert("EXT_texture_webp");
  return int(doc_["textures"].size()) - 1;
}

// Images are numbered in the order they are painted, textures in the order they are reserved:
// reserve 0 and 1, paint 1 first, and texture 1 gets source 0. A second call for the same texture
// points it at the new image but leaves the old one in the file.
void GlbWriter::setTexture(int texture, const Image& img) {
  auto webp = encodeWebp(img);
  doc_["images"].push_back({{"bufferView", view(webp.data(), webp.size())}, {"mimeType", "image/webp"}});
  doc_["textures"][size_t(texture)]["extensions"]["EXT_texture_webp"]["source"] = doc_["images"].size() - 1;
}

int GlbWriter::addTexture(const Image& img) {
  int texture = reserveTexture();
  setTexture(texture, img);
  return texture;
}

int GlbWriter::addMaterial(const Material& m) {
  json pbr = {{"baseColorFactor", vec(m.color.data(), 4)}, {"metallicFactor", m.metallic}, {"roughnessFactor", m.roughness}};
  if (m.texture >= 0) pbr["baseColorTexture"] = {{"index", m.texture}};
  if (m.metallicRoughnessTexture >= 0) pbr["metallicRoughnessTexture"] = {{"index", m.metallicRoughnessTexture}};
  json j = {{"name", m.name}, {"pbrMetallicRoughness", pbr}};
  if (m.emissive != std::array<float, 3>{0, 0, 0}) j["emissiveFactor"] = vec(m.emissive.data(), 3);
  if (m.emissiveTexture >= 0) j["emissiveTexture"] = {{"index", m.emissiveTexture}};
  if (m.alpha == AlphaMode::Mask) {
    j["alphaMode"] = "MASK";
    j["alphaCutoff"] = m.alphaCutoff;
  }
  if (m.alpha == AlphaMode::Blend) j["alphaMode"] = "BLEND";
  if (m.doubleSided) j["doubleSided"] = true;
  // glTF limits emissiveFactor to 1 per channel, so a brighter glow needs the extension.
  if (m.emissiveStrength > 1) {
    j["extensions"]["KHR_materials_emissive_strength"] = {{"emissiveStrength", m.emissiveStrength}};
    used_.insert("KHR_materials_emissive_strength");
  }
  // A specular factor of 0 is a real setting, so unset is negative here, while an ior of 0 counts
  // as unset.
  if (m.specular >= 0) {
    j["extensions"]["KHR_materials_specular"] = {{"specularFactor", m.specular}};
    used_.insert("KHR_materials_specular");
  }
  if (m.ior > 0) {
    j["extensions"]["KHR_materials_ior"] = {{"ior", m.ior}};
    used_.insert("KHR_materials_ior");
  }
  doc_["materials"].push_back(j);
  return int(doc_["materials"].size()) - 1;
}

int GlbWriter::addMesh(const std::string& name, const std::vector<std::pair<int, Mesh>>& primitives) {
  json prims = json::array();
  for (const auto& [material, mesh] : primitives) {
    // Every attribute is read with the position count, so normals and uvs, and joints and weights
    // when present, must hold n entries each.
    size_t n = mesh.pos.size();
    json attrs = {{"POSITION", accessor(mesh.pos.data(), n, FLOAT, "VEC3", 3, ARRAY_BUFFER, true)},
                  {"NORMAL", accessor(mesh.nrm.data(), n, FLOAT, "VEC3", 3, ARRAY_BUFFER, false)},
                  {"TEXCOORD_0", accessor(mesh.uv.data(), n, FLOAT, "VEC2", 2, ARRAY_BUFFER, false)}};
    if (!mesh.joints.empty()) {
      attrs["JOINTS_0"] = accessor(mesh.joints.data(), n, UBYTE, "VEC4", 4, ARRAY_BUFFER, false);
      attrs["WEIGHTS_0"] = accessor(mesh.weights.data(), n, FLOAT, "VEC4", 4, ARRAY_BUFFER, false);
    }
    int indices;
    // With at most 65535 vertices the largest index is 65534, which fits 16 bits and stays clear
    // of 65535, the restart value glTF forbids as an index.
    if (n < 65536) {
      std::vector<uint16_t> small(mesh.idx.begin(), mesh.idx.end());
      indices = accessor(small.data(), small.size(), USHORT, "SCALAR", 1, ELEMENT_ARRAY_BUFFER, false);
    } else {
      indices = accessor(mesh.idx.data(), mesh.idx.size(), UINT, "SCALAR", 1, ELEMENT_ARRAY_BUFFER, false);
    }
    prims.push_back({{"attributes", attrs}, {"indices", indices}, {"material", material}});
  }
  doc_["meshes"].push_back({{"name", name}, {"primitives", prims}});
  return int(doc_["meshes"].size()) - 1;
}

int GlbWriter::addNode(json node) {
  doc_["nodes"].push_back(std::move(node));
  return int(doc_["nodes"].size()) - 1;
}

// parent must come from addNode: indexing past the end would grow the array with nulls.
void GlbWriter::addChild(int parent, int child) { doc_["nodes"][size_t(parent)]["children"].push_back(child); }

void GlbWriter::addRoot(int node) { doc_["scenes"][0]["nodes"].push_back(node); }

int GlbWriter::addSkin(const std::vector<int>& joints, const std::vector<Mat4>& inverseBind, int skeleton) {
  // The floats go out in the order Mat4 holds them, with no transpose; glTF reads them column by
  // column. inverseBind needs one matrix per joint, in the order of joints.
  std::vector<float> flat;
  for (const Mat4& m : inverseBind) flat.insert(flat.end(), m.m.begin(), m.m.end());
  int acc = accessor(flat.data(), inverseBind.size(), FLOAT, "MAT4", 16, 0, false);
  doc_["skins"].push_back({{"joints", joints}, {"inverseBindMatrices", acc}, {"skeleton", skeleton}});
  return int(doc_["skins"].size()) - 1;
}

void GlbWriter::addClip(const Clip& clip) {
  int input = accessor(clip.times.data(), clip.times.size(), FLOAT, "SCALAR", 1, 0, true);
  json samplers = json::array(), channels = json::array();
  for (const auto& ch : clip.channels) {
    bool rotation = ch.path == "rotation";
    // Any path but "rotation" is read as 3 floats a key, so 10 keys need 40 values for a rotation
    // and 30 otherwise.
    int output = accessor(ch.values.data(), clip.times.size(), FLOAT, rotation ? "VEC4" : "VEC3", rotation ? 4 : 3, 0,
                          false);
    samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
    channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", ch.node}, {"path", ch.path}}}});
  }
  doc_["animations"].push_back({{"name", clip.name}, {"samplers", samplers}, {"channels", channels}});
}

std::vector<uint8_t> GlbWriter::bytes() const {
  for (const auto& t : doc_.value("textures", json::array()))
    if (t["extensions"]["EXT_texture_webp"]["source"] == -1) throw std::logic_error("a reserved texture was never painted");
  // The document and the chunk are finished as copies, so the writer can take more entries and be
  // written again.
  json doc = doc_;
  // The order must match STORED and DECODED. The lengths are known only now, after the last piece
  // has been added.
  doc["buffers"] = json::array({{{"byteLength", bin_.size()}},
                                {{"byteLength", decoded_}, {"extensions", {{MESHOPT, {{"fallback", true}}}}}}});
  if (!used_.empty()) doc["extensionsUsed"] = used_;
  // Without these two a loader has no other copy of the images or geometry to fall back on. The
  // material extensions stay optional.
  for (const char* required : {"EXT_texture_webp", MESHOPT})
    if (used_.count(required)) doc["extensionsRequired"].push_back(required);
  // GLB chunks must be multiples of 4 long: spaces pad the JSON, as parsers skip them, and zeros
  // pad the binary.
  std::string text = doc.dump();
  while (text.size() % 4) text.push_back(' ');
  std::vector<uint8_t> bin = bin_;
  while (bin.size() % 4) bin.push_back(0);

  std::vector<uint8_t> out;
  put32(out, 0x46546C67);  // "glTF"
  put32(out, 2);
  // The 12-byte header, then 8 bytes of length and type before each padded chunk: 100 bytes of
  // JSON and 40 of binary make 168.
  put32(out, uint32_t(12 + 8 + text.size() + 8 + bin.size()));
  put32(out, uint32_t(text.size()));
  put32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), text.begin(), text.end());
  put32(out, uint32_t(bin.size()));
  put32(out, 0x004E4942);  // "BIN"
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

}  // namespace forge
