/*
 * Checks that scene objects survive saving and loading, and that malformed records are handled
 * without accepting a bad graph. One group of tests builds live objects, saves them and compares
 * the loaded graph field by field. The other writes records by hand with Bytes, so that counts,
 * link IDs and versions can hold values a real save would not produce. Such records go straight to
 * a Stream through LoadBytes, or through TempFile when they need a version header. In a record,
 * objects name each other by link ID, with 0 for none, and "Top Level" stands before a root.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/foundation/billboard_node.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/camera_target_node.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/dlod_node.h"
#include "engine/foundation/image.h"
#include "engine/foundation/light_node.h"
#include "engine/foundation/light_target_node.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/switch_node.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/z_buffer_state.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

// Little-endian record bytes, written field by field.
class Bytes {
 public:
  // Low byte first whatever the host's order. The cast to unsigned keeps the shift well defined
  // for negative values: Int(-3) appends FD FF FF FF.
  Bytes& Int(int32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    return *this;
  }
  // Copies the bit pattern with memcpy, as reading a float through an int pointer would break the
  // aliasing rules. Float(1) has the bits 3F800000 and so appends 00 00 80 3F.
  Bytes& Float(float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    return Int(bits);
  }
  Bytes& Byte(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  // A four-byte length and then the characters, with no terminator: "QsgNode" takes 4 + 7 = 11
  // bytes.
  Bytes& Text(const std::string& text) {
    Int(static_cast<int32_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    return *this;
  }
  Bytes& Floats(std::initializer_list<float> values) {
    for (float v : values) Float(v);
    return *this;
  }
  // Object's part: type name, link ID, no name, host link, ID, no controller.
  Bytes& ObjectPart(const std::string& type, int32_t link, bool top_level = false) {
    if (top_level) Text("Top Level");
    // Comes to 21 bytes plus the type name's length: three fours for the type length, link ID and
    // empty name's length, one byte for the host link, and two more fours. The ID is 1000 above
    // the link ID, so a reader that mixes up the two gets a different number.
    return Text(type).Int(link).Int(0).Byte(0).Int(1000 + link).Int(0);
  }
  // Spatial's part with identity transforms, no effect and the given states.
  Bytes& SpatialPart(const std::vector<int32_t>& states = {}) {
    // The local and offset transforms are fourteen floats each, and the single flag byte sits
    // between the two groups, not after both. Leaving it out would shift every later field by one
    // byte.
    for (int q = 0; q < 2; ++q) {
      Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0});
      if (q == 0) Byte(1);
    }
    // The zero is the effect link. The state count is taken from the vector and so is always true;
    // tests that need an effect or a false count write these fields by hand.
    Int(0).Int(static_cast<int32_t>(states.size()));
    for (int32_t s : states) Int(s);
    return *this;
  }
  std::vector<uint8_t> data;
};

// The records carry no version header here. A test for an older layout must go through TempFile,
// whose header states the version.
bool LoadBytes(Stream& in, const Bytes& bytes) {
  return LoadObjects(in, bytes.data);
}

// Writes a file of the given header version and records, for the file form.
class TempFile {
 public:
  // The file holds the header text, one zero byte and then the records. The file exists as long as
  // this object does, so it must outlive the load.
  TempFile(const char* version, const Bytes& records) {
    char pattern[] = "/tmp/scene_stream_testXXXXXX";
    const int fd = mkstemp(pattern);
    // mkstemp replaces the X characters in the buffer itself, so the path can be copied only after
    // the call.
    path = pattern;
    std::string header = std::string("Vexil3D Version ") + version;
    // The terminator is part of the header, and std::string does not count its own, so it is added
    // explicitly.
    header.push_back('\0');
    std::vector<uint8_t> data(header.begin(), header.end());
    data.insert(data.end(), records.data.begin(), records.data.end());
    if (fd >= 0) {
      (void)!write(fd, data.data(), data.size());
      close(fd);
    }
  }
  ~TempFile() { std::remove(path.c_str()); }
  std::string path;
};

class SceneStreamTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The engine must be started and the test effect's
  // factory registered before records naming QsgCountingEffect are loaded.
  static void SetUpTestSuite() {
    StartEngine();
    CountingEffect::RegisterTestFactory();
  }
};

TEST_F(SceneStreamTest, NodeFrameMatchesTheDocumentedLayout) {
  RefPtr<Node> node(new Node(0, 1));
  node->SetId(5);
  const std::vector<uint8_t> data = SaveObjects({node});
  const Bytes expected = Bytes().Text("Top Level").Text("QsgNode");
  ASSERT_GE(data.size(), expected.data.size() + 13u);
  EXPECT_TRUE(std::equal(expected.data.begin(), expected.data.end(), data.begin()));
  // Skips the four bytes of the link ID, whose value this test does not pin down. The 13 bytes
  // compared next are the empty name's length, the host link byte, ID 5 in low-byte-first order
  // and an empty controller link.
  const std::size_t after_link = expected.data.size() + 4;
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}),
            std::vector<uint8_t>(data.begin() + after_link, data.begin() + after_link + 13));
  // The 13 here is the "Top Level" marker, 4 length bytes and 9 characters, which belongs to the
  // stream and is not counted by the object's own GetStreamSize.
  EXPECT_EQ(static_cast<std::size_t>(13 + node->GetStreamSize()), data.size());
}

TEST_F(SceneStreamTest, SpatialKeepsTransformsStatesAndEffects) {
  // Two slots, growing by three. Only slot 1 is filled below, so the test can tell a slot's
  // position from the number of children in use.
  RefPtr<Node> root(new Node(2, 3));
  root->local_translate = Vector3(1, 2, 3);
  root->local_rotate = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
  root->local_scale = Vector3(2, 3, 4);
  root->offset_translate = Vector3(7, 8, 9);
  root->visible = false;
  root->force_cull = true;
  RefPtr<CullState> cull(new CullState());
  RefPtr<ZBufferState> z(new ZBufferState());
  root->SetRenderState(cull);
  root->SetRenderState(z);
  RefPtr<CountingEffect> first(new CountingEffect()), second(new CountingEffect());
  root->AttachEffect(first);
  root->AttachEffect(second);
  RefPtr<TriMesh> leaf(new TriMesh());
  root->SetChild(1, leaf);
  const std::vector<uint8_t> data = SaveObjects({root});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  Node* loaded = in.GetTopLevel(0)->CastTo<Node>();
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(Vector3(1, 2, 3), loaded->local_translate);
  EXPECT_EQ(Quaternion(0.5f, 0.5f, 0.5f, 0.5f), loaded->local_rotate);
  EXPECT_EQ(Vector3(2, 3, 4), loaded->local_scale);
  EXPECT_EQ(Vector3(7, 8, 9), loaded->offset_translate);
  EXPECT_FALSE(loaded->visible);
  // Set to true before saving but false after loading: this flag does not survive the round trip,
  // unlike visible.
  EXPECT_FALSE(loaded->force_cull);
  ASSERT_EQ(2, loaded->GetRenderStateCount());
  // The cull state was set first and the Z buffer state second, yet the loaded list starts with
  // the Z buffer state. Code that relies on state positions has to expect this order.
  EXPECT_TRUE(loaded->GetRenderStateAt(0)->IsExactly(ZBufferState::TYPE));
  EXPECT_TRUE(loaded->GetRenderStateAt(1)->IsExactly(CullState::TYPE));
  ASSERT_NE(nullptr, loaded->GetEffects());
  ASSERT_NE(nullptr, loaded->GetEffects()->GetNext());
  EXPECT_EQ(loaded, loaded->GetEffects()->GetOwner());
  EXPECT_EQ(3, loaded->GetGrowBy());
  EXPECT_EQ(2, loaded->GetQuantity());
  EXPECT_EQ(1, loaded->GetUsed());
  EXPECT_EQ(nullptr, loaded->GetChild(0).Get());
  ASSERT_NE(nullptr, loaded->GetChild(1).Get());
  // The parent pointer has to be restored when the child is linked, or world updates and later
  // attachments would treat the child as free.
  EXPECT_EQ(loaded, loaded->GetChild(1)->GetParent());
}

TEST_F(SceneStreamTest, NodeSubclassesAndCarriersKeepTheirFields) {
  RefPtr<Node> root(new Node(0, 1));
  RefPtr<BillboardNode> billboard(new BillboardNode(1, 1));
  RefPtr<SwitchNode> switch_node(new SwitchNode(2, 1));
  switch_node->SetActiveChild(1);
  RefPtr<DlodNode> dlod(new DlodNode(2, 1));
  dlod->model_lod_centre = Vector3(1, 1, 1);
  dlod->SetModelDistance(0, 0, 10);
  dlod->SetModelDistance(1, 10, 20);
  // Sets only a maximum for the third level, so the two distance lists have different lengths, 2
  // and 3. Each must be stored with its own count.
  dlod->SetModelMaxDistance(2, 30);
  RefPtr<Camera> camera(new Camera());
  camera->SetName("eye");
  RefPtr<SpotLight> light(new SpotLight());
  light->SetName("lamp");
  // One camera and one light are each given to two carriers, which lets the checks below tell a
  // shared object from a copied one.
  for (Spatial* s : std::vector<Spatial*>{billboard.Get(), switch_node.Get(), dlod.Get(), new CameraNode(1, 1, camera),
                                          new CameraTargetNode(1, 1, camera), new LightNode(1, 1, light),
                                          new LightTargetNode(1, 1, light)}) {
    root->AttachChild(s);
  }
  const std::vector<uint8_t> data = SaveObjects({root});
  Stream out;
  out.AddTopLevel(root);
  // The total counts the shared camera and light once, as the saved data does. Writing them once
  // per carrier would break this equality.
  EXPECT_EQ(static_cast<std::size_t>(13 + out.GetTotalStreamSize()), data.size());
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  Node* loaded = in.GetTopLevel(0)->CastTo<Node>();
  ASSERT_NE(nullptr, loaded);
  ASSERT_EQ(7, loaded->GetUsed());
  EXPECT_TRUE(loaded->GetChild(0)->IsExactly(BillboardNode::TYPE));
  EXPECT_EQ(1, loaded->GetChild(1)->CastTo<SwitchNode>()->GetActiveChild());
  DlodNode* d = loaded->GetChild(2)->CastTo<DlodNode>();
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(Vector3(1, 1, 1), d->model_lod_centre);
  EXPECT_EQ((std::vector<float>{0, 10}), d->GetModelMinDistances());
  EXPECT_EQ((std::vector<float>{10, 20, 30}), d->GetModelMaxDistances());
  // The squared world distances must have an entry for each of the three maximums after loading,
  // even though no update has run yet.
  EXPECT_EQ(3u, d->GetWorldMaxSquared().size());
  Camera* c1 = loaded->GetChild(3)->CastTo<CameraNode>()->GetCamera();
  Camera* c2 = loaded->GetChild(4)->CastTo<CameraTargetNode>()->GetCamera();
  ASSERT_NE(nullptr, c1);
  // Pointer equality shows that both carriers were linked to the same loaded object. Two equal
  // copies would not be enough.
  EXPECT_EQ(c1, c2);
  EXPECT_EQ(c1, loaded->FindByName("eye"));
  Light* l1 = loaded->GetChild(5)->CastTo<LightNode>()->GetLight();
  EXPECT_EQ(l1, loaded->GetChild(6)->CastTo<LightTargetNode>()->GetLight());
  EXPECT_TRUE(l1->IsExactly(SpotLight::TYPE));
  std::vector<Object*> found;
  loaded->CollectByName("lamp", found);
  // The search reports the lamp once for each carrier that leads to it, so one light gives two
  // entries.
  EXPECT_EQ(2u, found.size());
}

TEST_F(SceneStreamTest, TextureAndImageRoundTrip) {
  RefPtr<Texture> texture(new Texture());
  texture->apply = Texture::AM_COMBINE;
  texture->envmap = Texture::EM_SPHERE;
  texture->combine_operand_alpha[2] = Texture::CO_ONE_MINUS_SRC_ALPHA;
  texture->border_color = ColorRGB(1, 0.5f, 0);
  texture->priority = 0.25f;
  RefPtr<Image> image(new Image());
  image->SetName("wall.png");
  image->SetHostLink(false);
  texture->SetImage(image);
  // 120 bytes of texture fields, 10 characters of "QsgTexture" and the 21 fixed bytes of the
  // Object part. The image's own record is not included.
  EXPECT_EQ(120 + 10 + 21, texture->GetStreamSize());
  const std::vector<uint8_t> data = SaveObjects({texture});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  Texture* t = in.GetTopLevel(0)->CastTo<Texture>();
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(Texture::AM_COMBINE, t->apply);
  EXPECT_EQ(Texture::EM_SPHERE, t->envmap);
  EXPECT_EQ(Texture::CO_ONE_MINUS_SRC_ALPHA, t->combine_operand_alpha[2]);
  EXPECT_EQ(ColorRGB(1, 0.5f, 0), t->border_color);
  EXPECT_EQ(0.25f, t->priority);
  ASSERT_NE(nullptr, t->GetImage());
  EXPECT_STREQ("wall.png", t->GetImage()->GetName());
  EXPECT_FALSE(t->GetImage()->GetHostLink());
  EXPECT_EQ(t->GetImage(), t->FindByName("wall.png"));
  // Images made by the stream are not catalogued.
  EXPECT_EQ(nullptr, Image::Find("wall.png"));
}

TEST_F(SceneStreamTest, OldTextureRecordsLoadWithDefaultCombinerSettings) {
  Bytes records;
  // After the Object part this older record has only 40 bytes, against 120 in the current layout.
  // The three floats are nonzero, so a loader that took them for the border colour would fail the
  // check for black below.
  records.ObjectPart("QsgTexture", 1, true).Int(0).Int(Texture::AM_MODULATE).Floats({0.1f, 0.2f, 0.3f});
  records.Int(Texture::WRAP_S_WRAP_T).Int(Texture::FM_LINEAR).Int(Texture::MM_LINEAR_LINEAR).Float(0.5f).Int(0);
  TempFile file("1.02", records);
  Stream in;
  ASSERT_TRUE(in.LoadFromFile(file.path));
  ASSERT_EQ(1, in.GetTopLevelCount());
  Texture* t = in.GetTopLevel(0)->CastTo<Texture>();
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(Texture::CM_AFFINE, t->correction);
  EXPECT_EQ(Texture::AM_MODULATE, t->apply);
  EXPECT_EQ(Texture::MM_LINEAR_LINEAR, t->mipmap);
  EXPECT_EQ(Texture::EM_NONE, t->envmap);
  EXPECT_EQ(ColorRGB(0, 0, 0), t->border_color);
  EXPECT_EQ(Texture::CF_REPLACE, t->combine_function_rgb);
  // The size describes what a save would write now, not the older record the texture came from, so
  // it equals that of a new texture.
  EXPECT_EQ(120 + 10 + 21, t->GetStreamSize());
}

TEST_F(SceneStreamTest, VersionOneNodesSkipTheirStoredUsedCount) {
  Bytes records;
  // After the grow step of 1 comes the stored used count, 77, then two slots holding link 2 and
  // nothing. The absurd 77 shows that the count is skipped: the used count comes out as 1, from
  // the children actually linked.
  records.ObjectPart("QsgNode", 1, true).SpatialPart().Int(1).Int(77).Int(2).Int(2).Int(0);
  records.ObjectPart("QsgNode", 2).SpatialPart().Int(1).Int(77).Int(0);
  TempFile file("1.00", records);
  Stream in;
  ASSERT_TRUE(in.LoadFromFile(file.path));
  ASSERT_EQ(1, in.GetTopLevelCount());
  Node* root = in.GetTopLevel(0)->CastTo<Node>();
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(2, root->GetQuantity());
  EXPECT_EQ(1, root->GetUsed());
}

TEST_F(SceneStreamTest, CountsBeyondTheDataFailTheLoadWithoutAllocating) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"node children", Bytes()});
  // The record ends right after the count. At four bytes a link, 0x7fffffff also overflows a
  // 32-bit byte size, so a check must not multiply in that width.
  cases.back().bytes.ObjectPart("QsgNode", 1, true).SpatialPart().Int(1).Int(0x7fffffff);
  cases.push_back({"render states", Bytes()});
  cases.back().bytes.ObjectPart("QsgNode", 1, true).Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0});
  // Written out by hand because SpatialPart would supply a truthful count. Four times 0x40000000
  // is 2 to the 32nd, which wraps to 0 in 32 bits and would look as if it fitted.
  cases.back().bytes.Byte(1).Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}).Int(0).Int(0x40000000);
  cases.push_back({"negative children", Bytes()});
  // A negative count passes a plain upper-limit test, and turned into an unsigned size it becomes
  // huge.
  cases.back().bytes.ObjectPart("QsgNode", 1, true).SpatialPart().Int(1).Int(-3);
  cases.push_back({"lod distances", Bytes()});
  cases.back()
      .bytes.ObjectPart("QsgDlodNode", 1, true)
      .SpatialPart()
      .Int(1)
      .Int(0)
      .Int(-1)
      .Floats({0, 0, 0})
      .Int(0x10000000);
  cases.push_back({"camera planes", Bytes()});
  cases.back().bytes.ObjectPart("QsgCamera", 1, true).Floats({1, 2, -1, 1, 1, -1, 0, 1, 1, 0});
  // This count is modest and overflows nothing: 5000 planes of 16 bytes need 80000 bytes, and none
  // follow.
  cases.back().bytes.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}).Int(5000);
  for (const Case& c : cases) {
    Stream in;
    EXPECT_FALSE(LoadBytes(in, c.bytes)) << c.name;
    // A failed load must also leave the stream without top-level objects, so callers cannot pick
    // up a half-linked graph.
    EXPECT_EQ(0, in.GetTopLevelCount()) << c.name;
  }
}

TEST_F(SceneStreamTest, CameraKeepsAtMostThirtyTwoStoredPlanes) {
  Bytes records;
  records.ObjectPart("QsgCamera", 1, true).Floats({1, 2, -1, 1, 1, -1, 0, 1, 1, 0});
  records.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}).Int(40);
  // Each plane's constant is its index, so the planes that were kept can be identified. All 40
  // must still be read past, or the fields after them would be taken from plane data.
  for (int i = 0; i < 40; ++i) records.Floats({1, 0, 0, static_cast<float>(i)});
  // The type 7 and the axis 5 come back as FREE and 2 below, so odd stored values are brought into
  // range and do not fail the load.
  records.Int(7).Floats({60, 10}).Byte(1).Byte(5).Byte(0).Byte(0).Floats({1, 2});
  Stream in;
  ASSERT_TRUE(LoadBytes(in, records));
  Camera* camera = in.GetTopLevel(0)->CastTo<Camera>();
  ASSERT_NE(nullptr, camera);
  EXPECT_EQ(32, camera->GetPlaneQuantity());
  // Planes 0 to 31 are kept in order and the last eight are dropped.
  EXPECT_EQ(31.0f, camera->GetPlane(31).constant);
  EXPECT_EQ(Camera::FREE, camera->type);
  EXPECT_EQ(2, camera->view_axis);
  EXPECT_TRUE(camera->ortographics);
  EXPECT_EQ(60.0f, camera->fov);
  // Saved again, the record is self-consistent.
  const std::vector<uint8_t> data = SaveObjects({camera});
  EXPECT_EQ(static_cast<std::size_t>(13 + camera->GetStreamSize()), data.size());

  Bytes few;
  few.ObjectPart("QsgCamera", 1, true).Floats({1, 2, -1, 1, 1, -1, 0, 1, 1, 0});
  few.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}).Int(2).Floats({1, 0, 0, 0, 1, 0, 0, 0});
  few.Int(0).Floats({60, 10}).Byte(0).Byte(2).Byte(0).Byte(0).Floats({1, 2});
  Stream small;
  ASSERT_TRUE(LoadBytes(small, few));
  // Two stored planes still give six: the loaded quantity does not fall below that, however few
  // the record holds.
  EXPECT_EQ(6, small.GetTopLevel(0)->CastTo<Camera>()->GetPlaneQuantity());
}

TEST_F(SceneStreamTest, GraphLoopsAndWrongKindsAreRefused) {
  // A node whose child is itself.
  Bytes self;
  // Grow step 1, one slot, and in it the node's own link ID.
  self.ObjectPart("QsgNode", 1, true).SpatialPart().Int(1).Int(1).Int(1);
  Stream in_self;
  EXPECT_FALSE(LoadBytes(in_self, self));
  // Two nodes holding each other.
  Bytes pair;
  pair.ObjectPart("QsgNode", 1, true).SpatialPart().Int(1).Int(1).Int(2);
  pair.ObjectPart("QsgNode", 2).SpatialPart().Int(1).Int(1).Int(1);
  Stream in_pair;
  EXPECT_FALSE(LoadBytes(in_pair, pair));
  // A camera node whose camera link names a light.
  Bytes wrong;
  // The camera node has no children, and its last link, 2, names the point light. The link
  // resolves to an object that exists, so only a check of its type can refuse it.
  wrong.ObjectPart("QsgCameraNode", 1, true).SpatialPart().Int(1).Int(0).Int(2);
  wrong.ObjectPart("QsgPointLight", 2).Floats({0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}).Byte(0).Byte(1).Byte(1);
  wrong.Int(0).Float(0).Floats({0, 0, 0});
  Stream in_wrong;
  EXPECT_FALSE(LoadBytes(in_wrong, wrong));
  // A child held by two nodes stays with the first that linked it.
  Bytes shared;
  // The root names 3 and then 2, while node 2 also names 3. The root links first and takes both,
  // so node 2 goes without.
  shared.ObjectPart("QsgNode", 1, true).SpatialPart().Int(1).Int(2).Int(3).Int(2);
  shared.ObjectPart("QsgNode", 2).SpatialPart().Int(1).Int(1).Int(3);
  shared.ObjectPart("QsgNode", 3).SpatialPart().Int(1).Int(0);
  Stream in_shared;
  ASSERT_TRUE(LoadBytes(in_shared, shared));
  Node* root = in_shared.GetTopLevel(0)->CastTo<Node>();
  EXPECT_EQ(2, root->GetUsed());
  EXPECT_EQ(0, root->GetChild(0)->CastTo<Node>()->GetUsed());
  EXPECT_EQ(root, root->GetChild(1)->GetParent());
  // Nodes naming their child in two slots each: kept once, so the passes do
  // not double at every level.
  Bytes ladder;
  // If both slots counted, each level would double the visits: the 40th node would be reached 2 to
  // the 39th times, over 500 billion, and the two passes below would not finish in practice.
  const int rungs = 40;
  for (int i = 1; i <= rungs; ++i) {
    // The last rung names 0 in both slots, which ends the ladder with empty slots.
    const int child = i < rungs ? i + 1 : 0;
    ladder.ObjectPart("QsgNode", i, i == 1).SpatialPart().Int(1).Int(2).Int(child).Int(child);
  }
  Stream in_ladder;
  ASSERT_TRUE(LoadBytes(in_ladder, ladder));
  Node* top = in_ladder.GetTopLevel(0)->CastTo<Node>();
  ASSERT_NE(nullptr, top);
  EXPECT_EQ(1, top->GetUsed());
  EXPECT_EQ(nullptr, top->GetChild(1).Get());
  top->UpdateWorldState(0.0f);
  top->ResolveRenderStates(nullptr);
}

// A child that already has a parent stays where it is, and is passed over
// before anything above the linking node is walked: the last of three nested
// nodes naming its own parent, which the first holds, again and again leaves
// those slots empty and the stream loads. A child without a parent closes a
// loop only as the top of the linking node's tree, which fails the load.
TEST_F(SceneStreamTest, ChildWithAParentIsPassedOverBeforeAnyWalk) {
  struct Case {
    const char* what;
    int named;  // link ID the last node names in each slot
    bool loads;
  };
  const Case cases[] = {
      {"its own parent, held by the first", 2, true},
      {"the first, the top of its tree", 1, false},
  };
  constexpr int kSlots = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes chain;
    chain.ObjectPart("QsgNode", 1, true).SpatialPart().Int(1).Int(1).Int(2);
    chain.ObjectPart("QsgNode", 2).SpatialPart().Int(1).Int(1).Int(3);
    chain.ObjectPart("QsgNode", 3).SpatialPart().Int(1).Int(kSlots);
    for (int i = 0; i < kSlots; ++i) chain.Int(c.named);
    Stream in;
    ASSERT_EQ(c.loads, LoadBytes(in, chain));
    // A refused load has no graph to inspect.
    if (!c.loads) continue;
    Node* top = in.GetTopLevel(0)->CastTo<Node>();
    ASSERT_NE(nullptr, top);
    RefPtr<Spatial> middle = top->GetChild(0);
    ASSERT_TRUE(middle);
    EXPECT_EQ(top, middle->GetParent());
    Node* last = middle->CastTo<Node>()->GetChild(0)->CastTo<Node>();
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(0, last->GetUsed());
    // The skipped links leave their slots in place: 64 slots, none in use.
    EXPECT_EQ(kSlots, last->GetQuantity());
  }
}

TEST_F(SceneStreamTest, NestingIsLimitedWhateverTheLinkOrder) {
  // Chains of nested nodes, their link IDs ascending or descending downward.
  for (const bool descending : {false, true}) {
    // Depth counts the links below the root, so a chain of MAX_STREAM_DEPTH + 1 nodes is exactly
    // at the limit and loads, while one with 50 more does not.
    for (const int levels : {Node::MAX_STREAM_DEPTH + 1, Node::MAX_STREAM_DEPTH + 50}) {
      Bytes chain;
      for (int i = 1; i <= levels; ++i) {
        // With three levels the links run 1, 2, 3 or 3, 2, 1 from the root down. The root's record
        // comes first in both cases; only the numbering turns round, and the result must not
        // depend on it.
        const int link = descending ? levels + 1 - i : i;
        const int child = i < levels ? (descending ? link - 1 : link + 1) : 0;
        chain.ObjectPart("QsgNode", link, i == 1).SpatialPart().Int(1).Int(1).Int(child);
      }
      Stream in;
      const bool ok = LoadBytes(in, chain);
      EXPECT_EQ(levels <= Node::MAX_STREAM_DEPTH + 1, ok) << levels << (descending ? " descending" : " ascending");
    }
  }
}

TEST_F(SceneStreamTest, EffectChainsAreListsOfBoundedLength) {
  auto effect = [](Bytes& b, int link, int owner, int next) {
    b.ObjectPart("QsgCountingEffect", link).Int(owner).Int(next);
  };
  Bytes loop;
  // The node holds no effect, so nothing reachable from it leads to the loop. Effects 2 and 3 name
  // each other as next, and that alone must fail the load.
  loop.ObjectPart("QsgNode", 1, true).SpatialPart().Int(1).Int(0);
  effect(loop, 2, 0, 3);
  effect(loop, 3, 0, 2);
  Stream in_loop;
  EXPECT_FALSE(LoadBytes(in_loop, loop));
  for (const bool descending : {false, true}) {
    Bytes chain;
    chain.ObjectPart("QsgNode", 1, true).Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}).Byte(1);
    // Five effects over the limit. The node has link 1, so the effects use 2 to count + 1, and the
    // node's effect link names whichever end the chain starts from.
    const int count = EffectState::MAX_STREAM_CHAIN + 5;
    chain.Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}).Int(descending ? count + 1 : 2).Int(0).Int(1).Int(0);
    for (int i = 0; i < count; ++i) {
      const int link = descending ? count + 1 - i : 2 + i;
      const int next = i + 1 < count ? (descending ? link - 1 : link + 1) : 0;
      effect(chain, link, 1, next);
    }
    Stream in;
    EXPECT_FALSE(LoadBytes(in, chain)) << descending;
  }
}

TEST_F(SceneStreamTest, AnEffectsOwnerIsTheNodeWhoseChainHoldsIt) {
  RefPtr<TriMesh> holder(new TriMesh());
  RefPtr<TriMesh> stranger(new TriMesh());
  stranger->SetName("stranger");
  RefPtr<CountingEffect> effect(new CountingEffect()), second(new CountingEffect());
  ASSERT_TRUE(holder->AttachEffect(effect));
  ASSERT_TRUE(holder->AttachEffect(second));
  effect->SetOwner(stranger);  // saved as the owner, though it does not hold the effect
  const std::vector<uint8_t> data = SaveObjects({holder});
  // Holds the loaded mesh beyond the stream's lifetime, so the checks run after everything that
  // only the stream kept alive has been released.
  RefPtr<Object> loaded;
  {
    Stream in;
    ASSERT_TRUE(LoadObjects(in, data));
    loaded = in.GetTopLevel(0);
  }  // the loaded stranger is gone with the stream
  Spatial* spatial = loaded->CastTo<Spatial>();
  ASSERT_NE(nullptr, spatial);
  ASSERT_NE(nullptr, spatial->GetEffects());
  EXPECT_EQ(spatial, spatial->GetEffects()->GetOwner());
  // A search from the effect must not reach the stranger, which would be a dead object by now if
  // the saved owner link had been kept.
  EXPECT_EQ(nullptr, spatial->GetEffects()->FindByName("stranger"));
  ASSERT_NE(nullptr, spatial->GetEffects()->GetNext());
  EXPECT_EQ(spatial, spatial->GetEffects()->GetNext()->GetOwner());
  // Whatever order the node and its chain of effects 2 -> 3 are read and linked in.
  const std::vector<std::vector<int>> orders = {{1, 2, 3}, {3, 2, 1}, {2, 1, 3}, {3, 1, 2}};
  for (const std::vector<int>& order : orders) {
    Bytes bytes;
    for (const int link : order) {
      if (link == 1) {
        bytes.ObjectPart("QsgNode", 1, true).Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}).Byte(1);
        bytes.Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}).Int(2).Int(0).Int(1).Int(0);
      } else {
        // Effect 2 names 3 as its next and effect 3 ends the chain. Both name the node, link 1, as
        // owner.
        bytes.ObjectPart("QsgCountingEffect", link).Int(1).Int(link == 2 ? 3 : 0);
      }
    }
    Stream in;
    ASSERT_TRUE(LoadBytes(in, bytes));
    Spatial* node = in.GetTopLevel(0)->CastTo<Spatial>();
    ASSERT_NE(nullptr, node);
    ASSERT_NE(nullptr, node->GetEffects());
    ASSERT_NE(nullptr, node->GetEffects()->GetNext());
    EXPECT_EQ(node, node->GetEffects()->GetOwner()) << order[0] << order[1] << order[2];
    EXPECT_EQ(node, node->GetEffects()->GetNext()->GetOwner()) << order[0] << order[1] << order[2];
  }
}

TEST_F(SceneStreamTest, TruncatedScenesFailCleanly) {
  RefPtr<Node> root(new Node(1, 1));
  RefPtr<TriMesh> mesh(new TriMesh());
  mesh->Reallocate(4, 2);
  root->SetChild(0, mesh);
  root->SetRenderState(new CullState());
  const std::vector<uint8_t> data = SaveObjects({root});
  // Steps of 7 move the cut through all four offsets within a four-byte field: 1, 8, 15 and 22
  // leave 1, 0, 3 and 2. Cuts therefore land inside fields as well as between them.
  for (std::size_t cut = 1; cut < data.size(); cut += 7) {
    std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
    Stream in;
    // The result is ignored on purpose: the test asks only that each shortened load returns
    // without crashing. A new stream for each cut keeps one attempt from affecting the next.
    LoadObjects(in, part);
  }
  SUCCEED();
}

}  // namespace
