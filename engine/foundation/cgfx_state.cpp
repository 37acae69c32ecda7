/*
 * Keeps a table of an effect's parameters, fills the transform ones from the player context and
 * sends changed values back to the effect. BindParameters builds the table, indexed by the
 * effect's own parameter index, and notes in m_slots which parameter takes which semantic.
 * UpdateMatrixParameters then writes matrices and the eye position into the buffers and flags
 * them, and UploadParameters sends the flagged ones, so it has to run second. Both first rebuild
 * the table if the effect has changed. The effect is looked up through the host file at each use
 * and is never owned here.
 */
#include "engine/foundation/cgfx_state.h"

#include <cstring>

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/file_handle.h"
#include "core/document/importable.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "platform/debug_output.h"

const TypeRecord CgFXState::TYPE("QsgCgFXState", &RenderState::TYPE);

// The order must match the Semantic enum: BindParameters uses the position of a matching name as
// the index into m_slots.
const char* const CgFXState::SEMANTIC_NAMES[SEMANTIC_COUNT] = {"World",
                                                               "WorldT",
                                                               "WorldI",
                                                               "WorldIT",
                                                               "View",
                                                               "ViewT",
                                                               "ViewI",
                                                               "ViewIT",
                                                               "Projection",
                                                               "ProjectionT",
                                                               "ProjectionI",
                                                               "ProjectionIT",
                                                               "WorldView",
                                                               "WorldViewT",
                                                               "WorldViewI",
                                                               "WorldViewIT",
                                                               "WorldViewProjection",
                                                               "WorldViewProjectionT",
                                                               "WorldViewProjectionI",
                                                               "WorldViewProjectionIT",
                                                               "EyePos"};

namespace {

RefPtr<RenderState> g_default;

constexpr int kMatrixBytes = 64;
constexpr int kVectorBytes = 16;

// Bytes of a value of that type and shape; 0 when no buffer fits.
int BufferSize(const CgFXParameterDescription& d) {
  // Type 5 is sized by its byte count alone; rows and columns are ignored.
  if (d.type == 5) return d.bytes > 0 && d.bytes <= CgFXState::MAX_BLOCK_BYTES ? d.bytes : 0;
  const int rows = d.rows > 0 ? d.rows : 1;
  const int columns = d.columns > 0 ? d.columns : 1;
  if (rows > 4 || columns > 4) return 0;
  const int size = 4 * rows * columns;
  // Single values and vectors take up to 16 bytes, and matrices must be 3x3 (36 bytes) or 4x4
  // (64). A 3x4 matrix gives 48 and is refused with 0.
  if (rows == 1 || columns == 1) return size <= 16 ? size : 0;
  return size == 36 || size == 64 ? size : 0;
}

void Report(const char* what, const CgFXParameterDescription& d) {
  platform::debug_outputf(what, d.name != nullptr ? d.name : "Unknown", d.semantic != nullptr ? d.semantic : "Unknown");
}

Matrix4 FromRows(const float* m) {
  Matrix4 out;
  std::memcpy(out.m, m, sizeof out.m);
  return out;
}

}  // namespace

// The buffer starts zeroed. Copying the description copies only the name and semantic pointers, so
// the strings still belong to whoever supplied them.
CgFXParameter::CgFXParameter(const CgFXParameterDescription& d, int buffer_size)
    : description(d), m_buffer(static_cast<std::size_t>(buffer_size), 0) {}

CgFXState::~CgFXState() {
  // A virtual call from a destructor runs this class's version, not an override in a derived
  // class.
  FreeParameters();
}

int CgFXState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &CgFXState::CreateFromStream, nullptr);
}

Object* CgFXState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<CgFXState>();
}

int CgFXState::RegisterDefaultState() {
  return render_state_detail::InstallDefault(new CgFXState());
}

void CgFXState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_CGFX);
}

StringTree* CgFXState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(RenderState::BuildStringTree(true));
  return tree;
}

CgFXParameter* CgFXState::GetParameter(int index) const {
  if (index < 0 || index >= GetParameterCount()) return nullptr;
  return m_parameters[static_cast<std::size_t>(index)].get();
}

void* CgFXState::GetUserData(int key) const {
  CgFXParameter* record = GetParameter(key);
  return record != nullptr ? record->GetValue() : nullptr;
}

int CgFXState::SaveHostData(ChunkWriterC& writer) {
  if (!GetHostLink()) return 0;
  // -1 stands for no file. LoadHostData skips its read under the same host link test, so writer
  // and reader must agree on it or the chunk data goes out of step.
  const int32_t index = m_effect_file != nullptr ? m_effect_file->get_save_index() : -1;
  return writer.write(&index, sizeof index);
}

int CgFXState::LoadHostData(ChunkReaderC& reader) {
  if (!GetHostLink()) return 0;
  int32_t index = -1;
  const int status = reader.read(&index, sizeof index);
  // The reader is given the address of m_effect_file to fill in later, so this object must stay in
  // place until then.
  if (status == 0 && index != -1) reader.add_file_patch(&m_effect_file, index);
  // The patch resolves after the whole document is read: the table is built
  // when the effect is first used.
  BindParameters();
  return status;
}

int CgFXState::ResolveHostFiles(PlayerContext* context) {
  if (!GetHostLink()) return 0;
  // 1 reports that there is no name to search by. A result of 0 does not tell whether a file was
  // found.
  if (GetName() == nullptr) return 1;
  m_effect_file = FindHostFileHandle(context, GetName(), SuperClassIdC(CgFXEffectProvider::SUPERCLASS), ClassIdC());
  BindParameters();
  return 0;
}

void CgFXState::CollectHostFiles(std::vector<FileHandleC*>& files) {
  if (m_effect_file != nullptr) files.push_back(m_effect_file);
}

CgFXEffect* CgFXState::GetEffect() const {
  if (!GetHostLink() || m_effect_file == nullptr) return nullptr;
  ImportableC* importable = m_effect_file->get_importable();
  // Only an importable in the effect-file role hands out an effect.
  if (importable == nullptr || importable->get_super_class_id() != SuperClassIdC(CgFXEffectProvider::SUPERCLASS)) {
    return nullptr;
  }
  // The class ID alone does not prove that the object implements the provider interface, so a
  // failed cast also counts as no effect.
  CgFXEffectProvider* provider = dynamic_cast<CgFXEffectProvider*>(importable);
  return provider != nullptr ? provider->get_effect() : nullptr;
}

void CgFXState::FreeParameters() {
  // Entries become null but the table keeps its length, so GetParameterCount is unchanged and
  // GetParameter returns null for them.
  for (std::unique_ptr<CgFXParameter>& record : m_parameters) record.reset();
}

// Takes ownership of the record in either case: an index outside the table deletes it, so the
// caller must not use it afterwards. A valid index replaces and frees the record held there.
void CgFXState::SetParameterValue(CgFXParameter* record, int index) {
  if (index < 0 || index >= GetParameterCount()) {
    delete record;
    return;
  }
  m_parameters[static_cast<std::size_t>(index)].reset(record);
}

int CgFXState::BindParameters() {
  CgFXEffect* effect = GetEffect();
  // Noted before the checks below, so an effect whose description fails is not tried again by
  // BindIfStale until a different effect appears. On that early return the old table and slots
  // stay as they are.
  m_bound_effect = effect;
  int count = 0;
  if (effect == nullptr || effect->GetDescription(count) < 0) return 1;
  for (int& slot : m_slots) slot = -1;
  FreeParameters();
  // The first pass only finds the largest usable index, because the table must have its full
  // length before SetParameterValue can store into it. Indices 0, 2 and 7 give 8 entries, with
  // null in the gaps.
  int largest = -1;
  for (int i = 0; i < count && i <= MAX_PARAMETER_INDEX; ++i) {
    CgFXParameterDescription d;
    if (effect->GetParameterDescription(i, d) < 0) continue;
    if (d.index >= 0 && d.index <= MAX_PARAMETER_INDEX && d.index > largest) largest = d.index;
  }
  m_parameters.clear();
  m_parameters.resize(static_cast<std::size_t>(largest + 1));
  for (int i = 0; i < count && i <= MAX_PARAMETER_INDEX; ++i) {
    CgFXParameterDescription d;
    if (effect->GetParameterDescription(i, d) < 0 || d.index < 0 || d.index > largest) continue;
    if (d.type < 1 || d.type > 8) {
      Report("Unknown CgFX parameter %s:%s !\n", d);
      continue;
    }
    const int size = BufferSize(d);
    if (size == 0) {
      Report("Unknown dimension of CgFX parameter %s:%s !\n", d);
      continue;
    }
    CgFXParameter* record = new CgFXParameter(d, size);
    // Types below 4 keep their zeroed buffer. The changed flag stays false, so a value just read
    // from the effect is not sent back to it.
    if (d.type >= 4) effect->GetParameterValue(d.index, record->GetValue(), size);
    SetParameterValue(record, d.index);
    if (d.semantic == nullptr) continue;
    for (int s = 0; s < SEMANTIC_COUNT; ++s) {
      // The match is exact, including case. If two parameters carry the same semantic, the later
      // one takes the slot.
      if (std::strcmp(d.semantic, SEMANTIC_NAMES[s]) == 0) m_slots[s] = d.index;
    }
  }
  return 1;
}

void CgFXState::BindIfStale() {
  if (GetEffect() != m_bound_effect) BindParameters();
}

void CgFXState::UpdateMatrixParameters(const PlayerContext* context) {
  BindIfStale();
  if (context == nullptr) return;
  // An unbound slot is -1, for which GetParameter returns null. A matrix needs a buffer of exactly
  // 64 bytes, so a 3x3 parameter is left alone; the eye position needs at least 16, so a
  // three-float one is too.
  const auto store = [this](int semantic, const float* values, int bytes) {
    CgFXParameter* record = GetParameter(m_slots[semantic]);
    // A value goes only into a buffer large enough for all of it.
    if (record == nullptr || (bytes == kMatrixBytes ? record->GetSize() != kMatrixBytes : record->GetSize() < bytes)) {
      return;
    }
    std::memcpy(record->GetValue(), values, static_cast<std::size_t>(bytes));
    record->changed = true;
  };
  // Tells whether any of the four forms is in use, which spares the products and the inverse when
  // no parameter wants them.
  const auto bound = [this](int first) {
    for (int s = first; s < first + 4; ++s) {
      if (GetParameter(m_slots[s]) != nullptr) return true;
    }
    return false;
  };
  const auto store_forms = [&store](int first, const Matrix4& plain) {
    const Matrix4 inverse = Matrix4::InverseUnchecked(plain);
    // The order follows the enum: plain, transposed, inverse, inverse transposed.
    const Matrix4 forms[4] = {plain, Matrix4::Transpose(plain), inverse, Matrix4::Transpose(inverse)};
    for (int f = 0; f < 4; ++f) store(first + f, forms[f].m, kMatrixBytes);
  };
  const int quantities[3] = {PlayerContext::WORLD, PlayerContext::VIEW, PlayerContext::PROJECTION};
  for (int q = 0; q < 3; ++q) {
    for (int form = 0; form < 4; ++form) {
      // Relies on the enum listing World, View and Projection in groups of four: q = 1 and form =
      // 2 give 6, which is VIEW_I.
      store(4 * q + form, context->matrices[PlayerContext::MatrixNumber(form, quantities[q])], kMatrixBytes);
    }
  }
  const Matrix4 world = FromRows(context->matrices[PlayerContext::MatrixNumber(0, PlayerContext::WORLD)]);
  const Matrix4 view = FromRows(context->matrices[PlayerContext::MatrixNumber(0, PlayerContext::VIEW)]);
  const Matrix4 projection = FromRows(context->matrices[PlayerContext::MatrixNumber(0, PlayerContext::PROJECTION)]);
  if (bound(WORLD_VIEW)) store_forms(WORLD_VIEW, Matrix4::Multiply(view, world));
  if (bound(WORLD_VIEW_PROJECTION)) {
    store_forms(WORLD_VIEW_PROJECTION, Matrix4::Multiply(projection, Matrix4::Multiply(view, world)));
  }
  store(EYE_POS, context->eye_position, kVectorBytes);
}

void CgFXState::UploadParameters() {
  // A rebuild here leaves new records unflagged, so nothing is sent until their values are next
  // updated.
  BindIfStale();
  CgFXEffect* effect = GetEffect();
  if (effect == nullptr) return;
  for (const std::unique_ptr<CgFXParameter>& record : m_parameters) {
    if (record && record->changed) {
      record->changed = false;
      effect->SetParameterValue(record->description.index, record->GetValue());
    }
  }
}
