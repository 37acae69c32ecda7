/*
 * Saves small Node graphs to a buffer, loads the bytes back, and checks both the raw layout and
 * the state of the result. The first test compares a saved node with a hand-written frame, then
 * loads that frame to prove that reading accepts what writing describes. The second saves a node
 * with a mesh child, loads it, and runs the registration and post-load passes, which have to be
 * called explicitly after a load. Each test starts the engine itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/node.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

// The documented frame of a top-level, unnamed Node saved at 00A1B2C0 with ID 5.
const uint8_t kDocumentedFrame[] = {
    0x09, 0x00, 0x00, 0x00, 'T', 'o', 'p', ' ', 'L', 'e', 'v', 'e', 'l',  //
    0x07, 0x00, 0x00, 0x00, 'Q', 's', 'g', 'N', 'o', 'd', 'e',            //
    0xC0, 0xB2, 0xA1, 0x00,                                               //
    0x00, 0x00, 0x00, 0x00,                                               //
    0x00,                                                                 //
    0x05, 0x00, 0x00, 0x00,                                               //
    0x00, 0x00, 0x00, 0x00,
};

TEST(StreamNodeFrameTest, SavedNodeOpensWithTheDocumentedFrame) {
  StartEngine();
  RefPtr<Node> node(new Node());
  node->SetId(5);
  Stream out;
  out.AddTopLevel(node);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(out.SaveToBuffer(saved));
  // The 13 bytes are the top-level marker, a 4-byte length plus the 9 characters of "Top Level",
  // which GetStreamSize() does not count.
  EXPECT_EQ(static_cast<std::size_t>(13 + node->GetStreamSize()), saved.size());
  const StreamBytes frame = StreamBytes().Frame("QsgNode", 1, "", 5, 0, true);
  ASSERT_EQ(sizeof kDocumentedFrame, frame.bytes.size());
  // Link IDs are per-stream numbers: the only difference is 1 in place of the address.
  std::vector<uint8_t> documented(kDocumentedFrame, kDocumentedFrame + sizeof kDocumentedFrame);
  // The link ID starts at byte 24, after the 13-byte marker and the 11-byte type name (4 for the
  // length, 7 for "QsgNode"). Its highest byte, 27, is already 0.
  documented[24] = 1;
  documented[25] = documented[26] = 0;
  EXPECT_EQ(documented, std::vector<uint8_t>(saved.begin(), saved.begin() + frame.Size()));

  // The documented frame with an address-sized link ID loads as that node.
  std::vector<uint8_t> stored(kDocumentedFrame, kDocumentedFrame + sizeof kDocumentedFrame);
  // Whatever Node writes after the common frame is taken from the saved bytes, so only the link ID
  // differs from a real save.
  stored.insert(stored.end(), saved.begin() + frame.Size(), saved.end());
  Stream in;
  ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(stored.size()), stored.data()));
  ASSERT_EQ(1, in.GetTopLevelCount());
  Object* loaded = in.GetTopLevel(0);
  EXPECT_TRUE(loaded->IsExactly(Node::TYPE));
  EXPECT_EQ(5, loaded->GetId());
  EXPECT_EQ(nullptr, loaded->GetName());
  EXPECT_FALSE(loaded->GetHostLink());
  EXPECT_EQ(nullptr, loaded->GetFirstController());
}

TEST(StreamNodeFrameTest, PostLoadChoosesTheBufferUsageOfLoadedMeshes) {
  StartEngine();
  std::vector<uint8_t> saved;
  {
    // The source graph lives only in this block, so later checks can see nothing but loaded
    // objects.
    RefPtr<Node> root(new Node());
    RefPtr<TriMesh> mesh(new TriMesh());
    mesh->Reallocate(4, 2);
    root->SetChild(0, mesh);
    Stream out;
    out.AddTopLevel(root);
    ASSERT_TRUE(out.SaveToBuffer(saved));
  }
  Stream in;
  ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(saved.size()), saved.data()));
  ASSERT_EQ(1, in.GetTopLevelCount());
  // PostLoadAll works on the objects RegisterAll has listed, so this order matters;
  // ClearRegistration then gives up the list's references.
  in.RegisterAll();
  in.PostLoadAll();
  in.ClearRegistration();
  Node* root = in.GetTopLevel(0)->CastTo<Node>();
  ASSERT_NE(nullptr, root);
  RefPtr<Spatial> child = root->GetChild(0);
  TriMesh* mesh = child ? child->CastTo<TriMesh>() : nullptr;
  ASSERT_NE(nullptr, mesh);
  ASSERT_NE(nullptr, mesh->GetVertices());
  EXPECT_EQ(SmartDataContainer::USAGE_STATIC, mesh->GetVertices()->GetUsage());
}

}  // namespace
