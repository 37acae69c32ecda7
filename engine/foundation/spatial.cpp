/*
 * Implements what scene-graph nodes have in common: streaming, world transforms, render states,
 * effects and the paid entry to drawing. An update pass runs a node's states, effects and
 * controllers and then derives its world fields from the parent's, so parents must be updated
 * before their children. Render states sit in a counted list with a raw per-kind index beside it,
 * and each change to the list rebuilds that index and advances the shared epoch.
 * ResolveRenderStates compares the epoch with the one of its last run to skip work when nothing
 * has changed.
 */
#include "engine/foundation/spatial.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "engine/foundation/controller.h"
#include "engine/foundation/draw_work.h"
#include "engine/foundation/node.h"
#include "engine/foundation/render_state_epoch.h"
#include "engine/foundation/render_state_stack.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/transform_composer.h"

const TypeRecord Spatial::TYPE("QsgSpatial", &Object::TYPE);

Spatial::Spatial() {
  // The ids are those noted beside the fields in spatial.h. The addresses point into this object,
  // so they are good only as long as it lives.
  InsertUserData(1025, &local_translate);
  InsertUserData(1026, &local_rotate);
  InsertUserData(1027, &local_scale);
  InsertUserData(1028, &local_scale_rotation);
  InsertUserData(1029, &visible);
}

Spatial::~Spatial() {
  // An effect held elsewhere must not keep pointing at this node.
  for (EffectState* e = m_effects; e != nullptr; e = e->GetNext()) {
    // Only an owner that is this node is cleared; an effect that names another owner keeps it.
    if (e->GetOwner() == this) e->SetOwner(nullptr);
  }
  m_effects = nullptr;
  RemoveAllRenderStates();
}

int Spatial::RegisterStreamFactory() {
  // Spatial has pure virtual methods and cannot be instantiated, so no creator is given.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

// Reads the fields in the order Save writes them. The links are only noted here: the effect
// chain's head first, then one per render state. Link must resolve them in that same order. World
// matrices and bound are not streamed and have to come from an update pass.
void Spatial::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.Read(local_rotate);
  stream.Read(local_translate);
  stream.Read(local_scale);
  stream.Read(local_scale_rotation);
  stream.Read(visible);
  stream.Read(offset_rotate);
  stream.Read(offset_translate);
  stream.Read(offset_scale);
  stream.Read(offset_scale_rotation);
  stream.ReadLink(link);
  int32_t count = 0;
  stream.ReadCount(count, 4);
  m_render_states.clear();
  m_render_states.resize(static_cast<std::size_t>(count));
  // The list now holds only null slots. Indexing again drops the raw pointers to states that the
  // clear may just have released.
  IndexRenderStates();
  RenderStateEpoch::Advance();
  for (int32_t i = 0; i < count; ++i) stream.ReadLink(link);
}

void Spatial::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  m_effects = stream.ResolveLink<EffectState>(link);
  // The chain linked so far; effects linked later are handed the owner by their predecessor.
  for (EffectState* e = m_effects; e != nullptr; e = e->GetNext()) e->SetOwner(this);
  for (RefPtr<RenderState>& state : m_render_states) state = stream.ResolveLink<RenderState>(link);
  // The slots have only now received their states, so the index built in Load, which saw nulls, is
  // out of date.
  IndexRenderStates();
  RenderStateEpoch::Advance();
}

bool Spatial::Register(Stream& stream) {
  // When the base returns false, the effects and states are not visited from here.
  if (!Object::Register(stream)) return false;
  if (m_effects) m_effects->Register(stream);
  for (const RefPtr<RenderState>& state : m_render_states) {
    if (state) state->Register(stream);
  }
  return true;
}

void Spatial::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(local_rotate);
  stream.Write(local_translate);
  stream.Write(local_scale);
  stream.Write(local_scale_rotation);
  stream.Write(visible);
  stream.Write(offset_rotate);
  stream.Write(offset_translate);
  stream.Write(offset_scale);
  stream.Write(offset_scale_rotation);
  stream.WriteLink(m_effects);
  stream.Write(static_cast<int32_t>(m_render_states.size()));
  for (const RefPtr<RenderState>& state : m_render_states) stream.WriteLink(state);
}

StringTree* Spatial::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatQuaternion("local rotate =", local_rotate));
  tree->AddString(FormatVector3("local translate =", local_translate));
  tree->AddString(FormatVector3("local scale =", local_scale));
  tree->AddString(FormatQuaternion("local scale rotation =", local_scale_rotation));
  tree->AddString(FormatBool("visible =", visible));
  tree->AddString(FormatQuaternion("offset rotate =", offset_rotate));
  tree->AddString(FormatVector3("offset translate =", offset_translate));
  tree->AddString(FormatVector3("offset scale =", offset_scale));
  tree->AddString(FormatQuaternion("offset scale rotation =", offset_scale_rotation));
  tree->AddString(FormatVector3("world translate =", world_translate));
  tree->AddString(FormatFloat("world scale =", world_scale));
  tree->AddString(FormatBound("world bound =", bound));
  tree->AddString(FormatBool("force cull =", force_cull));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  for (const RefPtr<RenderState>& state : m_render_states) {
    if (state) tree->AddChild(state->BuildStringTree(false));
  }
  for (EffectState* e = m_effects; e != nullptr; e = e->GetNext()) tree->AddChild(e->BuildStringTree(false));
  return tree;
}

int Spatial::GetMemorySize() const {
  return Object::GetMemorySize() + 380 + 8 * static_cast<int>(m_render_states.size());
}

int Spatial::GetStreamSize() const {
  // STREAM_SIZE is 121: local and offset transforms of 56 bytes each (two quaternions of 16, two
  // vectors of 12), 1 for visible, 4 for the effect link and 4 for the state count. Three render
  // states make it 121 + 12 = 133 on top of Object's size.
  return Object::GetStreamSize() + STREAM_SIZE + 4 * static_cast<int>(m_render_states.size());
}

int Spatial::ExportHostParameters(PlayerContext*) {
  for (EffectState* e = m_effects; e != nullptr; e = e->GetNext()) e->Initialize();
  return 0;
}

// The object's own search wins over the render states, which are asked in list order. The effect
// chain is not searched by this method.
Object* Spatial::FindByName(const char* name) {
  if (Object* found = Object::FindByName(name)) return found;
  for (const RefPtr<RenderState>& state : m_render_states) {
    if (!state) continue;
    if (Object* found = state->FindByName(name)) return found;
  }
  return nullptr;
}

void Spatial::CollectByName(const char* name, std::vector<Object*>& found) {
  Object::CollectByName(name, found);
  for (const RefPtr<RenderState>& state : m_render_states) {
    if (state) state->CollectByName(name, found);
  }
}

void Spatial::RunControllers(int mode, float time) {
  Controller::UpdateChain(GetFirstController(), time, mode);
}

// Only a change between an empty and a non-empty chain counts. Adding a second controller leaves
// the count alone; removing the last one takes 1 off this node and its ancestors.
void Spatial::OnControllerChainChanged() {
  const bool controlled = GetFirstController() != nullptr;
  if (controlled == m_controlled) return;
  m_controlled = controlled;
  AddControlled(controlled ? 1 : -1);
}

void Spatial::AddControlled(int delta) {
  if (delta == 0) return;
  for (Spatial* s = this; s != nullptr; s = s->m_parent) s->m_controlled_count += delta;
}

void Spatial::UpdatePreprocessControllers(float time) {
  RunControllers(Controller::MODE_PREPROCESS, time);
}

void Spatial::UpdatePostprocessControllers(float time) {
  RunControllers(Controller::MODE_POSTPROCESS, time);
}

void Spatial::Pick(const Vector3&, const Vector3&, std::vector<PickRecord*>&) {}

void Spatial::DrawEffects(Renderer&) {
  // Each effect issues its draw calls: each is paid before it runs.
  for (EffectState* e = m_effects; e != nullptr; e = e->GetNext()) {
    // Once the frame's work is spent, this effect and the rest of the chain are left undrawn.
    if (!DrawWork::Take(DrawWork::DRAW_CALL)) return;
    e->Draw();
  }
}

Matrix4 Spatial::ComposeTransform(const Matrix4& base, const Vector3& translate, const Quaternion& rotate,
                                  const Vector3& scale, const Quaternion& scale_rotation) {
  Matrix4 m;
  TransformComposer::Compose(base, translate, rotate, scale, scale_rotation, m);
  return m;
}

// Reads the parent's world matrix as it stands, so the parent must be current. The offset
// transform is applied on top of world_matrix into a separate matrix, and children build on
// world_matrix, so an offset does not pass down to them. The rotation matrix is made once and
// shared with ComputeWorldTriple.
void Spatial::ComputeWorldMatrices() {
  const Spatial* parent = m_parent;
  const bool plain_rotation = TransformComposer::IsIdentityRotation(local_rotate);
  const Matrix3 rotation = plain_rotation ? Matrix3::IDENTITY : Quaternion::ToRotationMatrix(local_rotate);
  TransformComposer::Compose(parent != nullptr ? parent->world_matrix : Matrix4::IDENTITY, local_translate,
                             plain_rotation, rotation, local_scale, local_scale_rotation, world_matrix);
  TransformComposer::Compose(world_matrix, offset_translate, offset_rotate, offset_scale, offset_scale_rotation,
                             world_matrix_with_offset);
  ComputeWorldTriple(rotation, plain_rotation);
}

void Spatial::ComputeWorldTriple(const Matrix3& rotation, bool plain_rotation) {
  const Spatial* parent = m_parent;
  // One float cannot hold a non-uniform scale, so the largest factor stands for it: local (1, 3,
  // 2) under a parent scale of 2 gives 6.
  const float largest_scale = std::max(local_scale.x, std::max(local_scale.y, local_scale.z));
  if (parent != nullptr) {
    world_rotate = plain_rotation ? TransformComposer::TimesIdentity(parent->world_rotate)
                                  : Matrix3::Multiply(parent->world_rotate, rotation);
    // With an unrotated parent at (10, 0, 0) and scale 2, a local translate of (1, 0, 0) lands at
    // 2 * 1 + 10, which is (12, 0, 0).
    world_translate =
        parent->world_scale * Matrix3::MultiplyVector(parent->world_rotate, local_translate) + parent->world_translate;
    world_scale = parent->world_scale * largest_scale;
  } else {
    world_rotate = rotation;
    world_translate = local_translate;
    world_scale = largest_scale;
  }
}

void Spatial::UpdateWorldState(float time) {
  // A state or effect that other entries or nodes name has its update once a
  // pass; the list costs a check per entry. An effect already updated ends
  // the walk: the rest of its chain was updated with it.
  for (const RefPtr<RenderState>& state : m_render_states) {
    if (state) state->UpdateOnce(time);
  }
  for (EffectState* e = m_effects; e != nullptr; e = e->GetNext()) {
    if (!e->UpdateOnce(time)) break;
  }
  // Controllers run before the matrices, so a local field they change takes effect in this same
  // pass.
  RunControllers(Controller::MODE_TRANSFORM, time);
  ComputeWorldMatrices();
}

void Spatial::ResolveRenderStates(RenderStateStack* stack) {
  if (stack != nullptr) {
    ResolveWith(*stack);
    // A caller's stack need not hold what the tree would: later resolves from outside start afresh.
    RenderStateEpoch::Advance();
    return;
  }
  // Any advance since the last outside resolve, on whichever node it happened, makes the epochs
  // differ and forces a new resolve.
  const std::uint64_t epoch = RenderStateEpoch::Get();
  if (m_resolved_epoch == epoch) return;
  std::unique_ptr<RenderStateStack> own(new RenderStateStack());
  own->Init();
  // This already pushes the node's own states along with the ancestors'. PassRenderStates is
  // therefore called directly, as ResolveWith would push them a second time.
  PushStatesFromRoot(*own);
  PassRenderStates(*own);
  PopStatesToRoot(*own);
  // Stores the epoch read before the pass: if something advances it meanwhile, the next call
  // resolves again.
  m_resolved_epoch = epoch;
}

void Spatial::ResolveWith(RenderStateStack& stack) {
  // The list must not change during the pass, or the pops below would no longer match these
  // pushes.
  for (const RefPtr<RenderState>& state : m_render_states) stack.Push(state);
  PassRenderStates(stack);
  for (const RefPtr<RenderState>& state : m_render_states) stack.Pop(state);
}

void Spatial::PushStatesFromRoot(RenderStateStack& stack) {
  std::vector<Spatial*> path;
  // The path is gathered upwards and walked backwards, so the root's states go on first and this
  // node's own last.
  for (Spatial* s = this; s != nullptr; s = s->m_parent) path.push_back(s);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    for (const RefPtr<RenderState>& state : (*it)->m_render_states) stack.Push(state);
  }
}

void Spatial::PopStatesToRoot(RenderStateStack& stack) {
  for (Spatial* s = this; s != nullptr; s = s->m_parent) {
    // Nodes are undone from this one up to the root, but the states within a node go in list
    // order, the same as when pushed. Pop is handed the state and cannot rely on strict last in,
    // first out.
    for (const RefPtr<RenderState>& state : s->m_render_states) stack.Pop(state);
  }
}

int Spatial::GetDepth() const {
  int depth = 0;
  for (const Spatial* s = m_parent; s != nullptr; s = s->m_parent) ++depth;
  return depth;
}

void Spatial::UpdateAncestorBounds() {
  // Goes from the nearest ancestor upwards, so each bound is computed after the one below it on
  // the path.
  for (Spatial* s = m_parent; s != nullptr; s = s->m_parent) s->ComputeWorldBound();
}

void Spatial::UpdateWorldStateFromRoot(float time) {
  // Each node reads its parent's world fields, so the path has to be updated from the root down.
  std::vector<Spatial*> path;
  for (Spatial* s = this; s != nullptr; s = s->m_parent) path.push_back(s);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    (*it)->UpdateWorldState(time);
    (*it)->ComputeWorldBound();
  }
}

void Spatial::UpdateTransformsAndBounds(float time, bool initiator) {
  UpdateWorldState(time);
  ComputeWorldBound();
  if (initiator && m_parent != nullptr) {
    // UpdateAncestorBounds starts above the node it is called on, so the parent's own bound is
    // computed first and no ancestor is done twice.
    m_parent->ComputeWorldBound();
    m_parent->UpdateAncestorBounds();
  }
}

void Spatial::DrawIfVisible(Renderer& renderer) {
  // Reaching the spatial is paid, whether it is drawn or not.
  if (!DrawWork::Take(DrawWork::NODE)) return;
  if (force_cull) return;
  // The counted reference keeps the camera alive through Draw, and the mask goes back to this same
  // camera even if the renderer has taken another by then.
  RefPtr<Camera> camera = renderer.GetCamera();
  if (!camera) return;
  const uint32_t mask = camera->GetPlaneState();
  if (visible) Draw(renderer);
  // Puts back the plane state from before Draw, so what drawing this subtree did to it does not
  // carry over to the next spatial.
  camera->SetPlaneState(mask);
}

void Spatial::DrawPaid(Renderer& renderer) {
  // Unlike DrawIfVisible, this looks at neither force_cull nor visible and does not restore the
  // camera's plane state.
  if (DrawWork::Take(DrawWork::NODE)) Draw(renderer);
}

RefPtr<RenderState> Spatial::GetRenderState(int kind) const {
  if (kind < 0 || kind >= RS_QUANTITY) return nullptr;
  return m_first_state[kind];
}

void Spatial::IndexRenderStates() {
  std::fill(std::begin(m_first_state), std::end(m_first_state), nullptr);
  // Walked from the back, so the first entry of each kind is the one left.
  for (auto it = m_render_states.rbegin(); it != m_render_states.rend(); ++it) {
    if (!*it) continue;
    const int kind = (*it)->GetKind();
    // With two entries of one kind, the later is written first and then overwritten by the
    // earlier. A kind outside the table stays in the list but cannot be found through
    // GetRenderState.
    if (kind >= 0 && kind < RS_QUANTITY) m_first_state[kind] = *it;
  }
}

RefPtr<RenderState> Spatial::SetRenderState(RenderState* state) {
  if (state == nullptr) return nullptr;
  RenderStateEpoch::Advance();
  for (RefPtr<RenderState>& entry : m_render_states) {
    if (entry && entry->GetKind() == state->GetKind()) {
      // Takes its own count before the entry is overwritten; otherwise the old state could be
      // destroyed before it is returned. The new state keeps the old one's place in the list.
      RefPtr<RenderState> previous = entry;
      entry = state;
      IndexRenderStates();
      return previous;
    }
  }
  m_render_states.insert(m_render_states.begin(), RefPtr<RenderState>(state));
  IndexRenderStates();
  return nullptr;
}

RefPtr<RenderState> Spatial::RemoveRenderState(int kind) {
  RenderStateEpoch::Advance();
  for (auto it = m_render_states.begin(); it != m_render_states.end(); ++it) {
    if (*it && (*it)->GetKind() == kind) {
      // Holds the state across the erase so it can be returned. Only the first entry of the kind
      // goes; a second one, if present, becomes the indexed one.
      RefPtr<RenderState> removed = *it;
      m_render_states.erase(it);
      IndexRenderStates();
      return removed;
    }
  }
  return nullptr;
}

void Spatial::RemoveAllRenderStates() {
  RenderStateEpoch::Advance();
  m_render_states.clear();
  // The index holds raw pointers and must be emptied with the list that kept the states alive.
  IndexRenderStates();
}

// Null means an index out of range or an empty slot, so a caller counting up to
// GetRenderStateCount() still has to check.
RenderState* Spatial::GetRenderStateAt(int index) const {
  if (index < 0 || index >= static_cast<int>(m_render_states.size())) return nullptr;
  return m_render_states[static_cast<std::size_t>(index)];
}

bool Spatial::AttachEffect(EffectState* effect) {
  // An effect has one owner at a time: it must be detached from its present one before it can be
  // attached here.
  if (effect == nullptr || effect->GetOwner() != nullptr) return false;
  // An effect that already leads into this chain would close a loop.
  if (m_effects && effect->ChainReaches(m_effects)) return false;
  if (!m_effects) {
    m_effects = effect;
  } else {
    EffectState* last = m_effects;
    while (last->GetNext() != nullptr) last = last->GetNext();
    // New effects go to the tail, so the chain is updated and drawn in the order of attachment.
    last->SetNext(effect);
  }
  effect->SetOwner(this);
  return true;
}

bool Spatial::DetachEffect(EffectState* effect) {
  if (effect == nullptr || !m_effects) return false;
  EffectState* previous = nullptr;
  EffectState* e = m_effects;
  while (e != nullptr && e != effect) {
    previous = e;
    e = e->GetNext();
  }
  if (e == nullptr) return false;
  effect->SetOwner(nullptr);
  // Relinking below may drop the chain's last reference to the effect, which is still used
  // afterwards; this one keeps it alive until the return.
  RefPtr<EffectState> keep(effect);
  if (previous == nullptr) {
    m_effects = effect->GetNext();
  } else {
    previous->SetNext(effect->GetNext());
  }
  // Cuts the effect off from its old followers. Detaching B from A, B, C leaves A leading to C,
  // and B alone.
  effect->SetNext(nullptr);
  return true;
}
