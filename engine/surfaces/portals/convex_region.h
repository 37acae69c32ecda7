#pragma once

#include <vector>

#include "engine/foundation/ref_ptr.h"
#include "engine/surfaces/bsp/bsp_node.h"
#include "engine/surfaces/portals/portal.h"

// A convex cell: its contents in child slot 1 and the portals leading out of
// it. Drawing it draws, through each open portal in view, the adjacent cell
// with the culling volume narrowed to the portal, then its own contents. A
// cell is drawn along every chain of portals that reaches it; only the cell
// being drawn further up the chain is skipped. Each entry is paid into the
// scene's frame work first, so the chains stop once the frame is spent.
class ConvexRegion : public BspNode {
 public:
  static const TypeRecord TYPE;

  ConvexRegion() = default;
  ConvexRegion(std::vector<RefPtr<Portal>> portals, Spatial* representation);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;
  void Draw(Renderer& renderer) override;
  // Node's update, then the portals' world vertices.
  void UpdateWorldState(float time) override;

  RefPtr<Spatial> GetRepresentation() const { return GetChild(COINCIDENT); }
  RefPtr<Spatial> SetRepresentation(Spatial* representation) { return SetChild(COINCIDENT, representation); }
  RefPtr<Spatial> DetachRepresentation() { return DetachChildAt(COINCIDENT); }

  // The list as stored: entries may be null (a link that did not resolve) or
  // name one portal several times.
  int GetPortalCount() const { return static_cast<int>(m_portals.size()); }
  Portal* GetPortal(int i) const;
  // The portals a draw walks: each listed portal once, in list order.
  const std::vector<Portal*>& GetWalkedPortals() const { return m_walked; }

 protected:
  ~ConvexRegion() override = default;

 private:
  void CollectWalkedPortals();

  std::vector<RefPtr<Portal>> m_portals;
  std::vector<Portal*> m_walked;
  bool m_drawing = false;
};
