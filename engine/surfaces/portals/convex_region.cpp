#include "engine/surfaces/portals/convex_region.h"

#include <unordered_set>
#include <utility>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord ConvexRegion::TYPE("QsgConvexRegion", &BspNode::TYPE);

namespace {

// The regions that the outermost region draw in progress has entered; every
// region drawn meanwhile, through a portal or below another region, belongs
// to that one walk.
class PortalWalk {
 public:
  PortalWalk() : m_outermost(s_current == nullptr) {
    if (m_outermost) s_current = this;
  }
  ~PortalWalk() {
    if (m_outermost) s_current = nullptr;
  }
  PortalWalk(const PortalWalk&) = delete;
  PortalWalk& operator=(const PortalWalk&) = delete;

  // True the first time the walk enters the region.
  static bool Enter(const ConvexRegion* region) { return s_current->m_entered.insert(region).second; }

 private:
  static PortalWalk* s_current;
  const bool m_outermost;
  std::unordered_set<const ConvexRegion*> m_entered;
};

PortalWalk* PortalWalk::s_current = nullptr;

}  // namespace

ConvexRegion::ConvexRegion(std::vector<RefPtr<Portal>> portals, Spatial* representation)
    : m_portals(std::move(portals)) {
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
  m_portals.assign(static_cast<std::size_t>(count), nullptr);
  for (int32_t i = 0; i < count; ++i) stream.ReadLink(link);
}

void ConvexRegion::Link(Stream& stream, StreamLink& link) {
  BspNode::Link(stream, link);
  for (RefPtr<Portal>& portal : m_portals) portal = stream.ResolveLink<Portal>(link);
}

bool ConvexRegion::Register(Stream& stream) {
  if (!BspNode::Register(stream)) return false;
  for (const RefPtr<Portal>& portal : m_portals) {
    if (portal) portal->Register(stream);
  }
  return true;
}

void ConvexRegion::Save(Stream& stream) const {
  BspNode::Save(stream);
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
  for (const RefPtr<Portal>& portal : m_portals) {
    if (!portal) continue;
    if (Object* found = portal->FindByName(name)) return found;
  }
  return nullptr;
}

void ConvexRegion::CollectByName(const char* name, std::vector<Object*>& found) {
  BspNode::CollectByName(name, found);
  for (const RefPtr<Portal>& portal : m_portals) {
    if (portal) portal->CollectByName(name, found);
  }
}

void ConvexRegion::Draw(Renderer& renderer) {
  if (m_drawing) return;  // already drawn further up the portal chain
  const PortalWalk walk;
  m_drawing = true;
  // Its portals lead on only the first time the walk enters it: a region seen
  // through several portals shows its contents through each, and the walk
  // beyond it is made once, so the draws grow with the portals, not with the
  // paths through them.
  if (PortalWalk::Enter(this)) {
    for (const RefPtr<Portal>& portal : m_portals) {
      if (portal) portal->Draw(renderer);
    }
  }
  Node::Draw(renderer);
  m_drawing = false;
}

void ConvexRegion::UpdateWorldState(float time) {
  Node::UpdateWorldState(time);
  for (const RefPtr<Portal>& portal : m_portals) {
    if (portal) portal->UpdateWorldVertices(world_matrix);
  }
}
