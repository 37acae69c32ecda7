/*
 * Draws a convex cell by walking its portals, each of which may draw the neighbouring cell in
 * turn, and then drawing its own children. Two lists serve this: m_portals owns the references and
 * keeps the stored order, while m_walked holds plain pointers to the distinct, non-null entries.
 * The second must be rebuilt whenever the first changes, as the constructor and Link do. A flag
 * set during Draw ends cycles between cells, and the frame budget limits how far the recursion
 * spreads.
 */
#include "engine/surfaces/portals/convex_region.h"

#include <unordered_set>
#include <utility>

#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord ConvexRegion::TYPE("QsgConvexRegion", &BspNode::TYPE);

ConvexRegion::ConvexRegion(std::vector<RefPtr<Portal>> portals, Spatial* representation)
    : m_portals(std::move(portals)) {
  CollectWalkedPortals();
  SetRepresentation(representation);
}

int ConvexRegion::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ConvexRegion::CreateFromStream, nullptr);
}

Object* ConvexRegion::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ConvexRegion>();
}

Portal* ConvexRegion::GetPortal(int i) const {
  if (i < 0 || i >= GetPortalCount()) return nullptr;
  return m_portals[static_cast<std::size_t>(i)];
}

void ConvexRegion::Load(Stream& stream, StreamLink& link) {
  BspNode::Load(stream, link);
  int32_t count = 0;
  stream.ReadCount(count, 4);
  // Null slots hold the places until Link resolves them. The walked list is cleared as well, since
  // its plain pointers do not keep the released portals alive.
  m_portals.assign(static_cast<std::size_t>(count), nullptr);
  m_walked.clear();
  for (int32_t i = 0; i < count; ++i) stream.ReadLink(link);
}

void ConvexRegion::Link(Stream& stream, StreamLink& link) {
  BspNode::Link(stream, link);
  for (RefPtr<Portal>& portal : m_portals) portal = stream.ResolveLink<Portal>(link);
  CollectWalkedPortals();
}

// Keeps the first occurrence of each portal and drops nulls, so a stored list of A, null, B, A is
// walked as A, B.
void ConvexRegion::CollectWalkedPortals() {
  m_walked.clear();
  std::unordered_set<const Portal*> seen;
  for (const RefPtr<Portal>& portal : m_portals) {
    if (portal && seen.insert(portal.Get()).second) m_walked.push_back(portal.Get());
  }
}

bool ConvexRegion::Register(Stream& stream) {
  if (!BspNode::Register(stream)) return false;
  // A portal registers its adjacent region, which may lead back here; the early return above is
  // what stops that cycle.
  for (Portal* portal : m_walked) portal->Register(stream);
  return true;
}

void ConvexRegion::Save(Stream& stream) const {
  BspNode::Save(stream);
  // Writes the stored list, not the walked one, so nulls and repeats survive a round trip and the
  // count matches the links that follow.
  stream.Write(static_cast<int32_t>(m_portals.size()));
  for (const RefPtr<Portal>& portal : m_portals) stream.WriteLink(portal);
}

StringTree* ConvexRegion::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(BspNode::BuildStringTree(true));
  return tree;
}

int ConvexRegion::GetMemorySize() const {
  return BspNode::GetMemorySize() + 16 + 8 * GetPortalCount();
}

int ConvexRegion::GetStreamSize() const {
  return BspNode::GetStreamSize() + 4 + 4 * GetPortalCount();
}

Object* ConvexRegion::FindByName(const char* name) {
  if (Object* found = BspNode::FindByName(name)) return found;
  for (Portal* portal : m_walked) {
    if (Object* found = portal->FindByName(name)) return found;
  }
  return nullptr;
}

void ConvexRegion::CollectByName(const char* name, std::vector<Object*>& found) {
  BspNode::CollectByName(name, found);
  for (Portal* portal : m_walked) portal->CollectByName(name, found);
}

// The entry price grows with the fan-out: three walked portals and two child slots cost 1 + 3 + 2
// = 6 units.
void ConvexRegion::Draw(Renderer& renderer) {
  if (m_drawing) return;  // already drawn further up the portal chain
  // Entering walks the portals and the child slots; what the contents draw
  // pays for itself.
  if (!SceneBudget::Current()->TakeFrameWork(1 + m_walked.size() + static_cast<std::size_t>(GetQuantity()))) return;
  // Set only after the payment succeeds, so the early returns above cannot leave the region marked
  // as being drawn.
  m_drawing = true;
  for (Portal* portal : m_walked) {
    // Breaks instead of returning, so the children still get their call and the flag is cleared
    // below.
    if (SceneBudget::Current()->IsFrameSpent()) break;
    portal->Draw(renderer);
  }
  DrawChildren(renderer);
  m_drawing = false;
}

void ConvexRegion::UpdateWorldState(float time) {
  Node::UpdateWorldState(time);
  // Runs after the node update because the portals are placed by this region's world_matrix.
  for (Portal* portal : m_walked) portal->UpdateWorldVertices(world_matrix);
}
