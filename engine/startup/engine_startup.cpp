/*
 * Brings the engine's shared statics up and down from one table of steps. StartEngine walks the
 * table forward and calls the starts, which register stream factories, install default render
 * states and connect the engine to the scene player; StopEngine walks it backward and calls the
 * stops that are present. A step's place in the table therefore sets both when it starts and when
 * it stops. The flag g_started is the state the two share, and it keeps either pass from running
 * twice in a row. The functions before the table make up the renderer factory that one of the
 * steps hands to the scene player.
 */
#include "engine/startup/engine_startup.h"

#include <cstddef>

#include "engine/animation/color_rgb_veld_controller.h"
#include "engine/animation/euler_veld_controller.h"
#include "engine/animation/float_veld_controller.h"
#include "engine/animation/ik_controller.h"
#include "engine/animation/ik_goal.h"
#include "engine/animation/ik_joint.h"
#include "engine/animation/int_veld_controller.h"
#include "engine/animation/ivector3_veld_controller.h"
#include "engine/animation/keyframe_controller.h"
#include "engine/animation/morph_veld_controller.h"
#include "engine/animation/particle_controller.h"
#include "engine/animation/particles.h"
#include "engine/animation/point_controller.h"
#include "engine/animation/quaternion_veld_controller.h"
#include "engine/animation/skin_controller.h"
#include "engine/animation/vector2_veld_controller.h"
#include "engine/animation/vector3_veld_controller.h"
#include "engine/animation/veld_controller.h"
#include "engine/foundation/alpha_state.h"
#include "engine/foundation/ambient_light.h"
#include "engine/foundation/billboard_node.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/camera_target_node.h"
#include "engine/foundation/cgfx_state.h"
#include "engine/foundation/controller.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/dither_state.h"
#include "engine/foundation/dlod_node.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/image.h"
#include "engine/foundation/light.h"
#include "engine/foundation/light_node.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/light_target_node.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/object.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/polygon_offset_state.h"
#include "engine/foundation/polyline.h"
#include "engine/foundation/polypoint.h"
#include "engine/foundation/render_state.h"
#include "engine/foundation/screen_polygon.h"
#include "engine/foundation/shade_state.h"
#include "engine/foundation/smart_color_rgb_data_container.h"
#include "engine/foundation/smart_data_container.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/switch_node.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vertex_color_state.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/render/effect_model.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_metaballs.h"
#include "engine/render/effects/effect_spikes.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/render/effects/effect_tcb_curves.h"
#include "engine/render/effects/effect_tex_displacement.h"
#include "engine/render/effects/effect_tex_transformer.h"
#include "engine/render/opengl_camera.h"
#include "engine/render/pixel_shader.h"
#include "engine/render/render_registry.h"
#include "engine/render/shader.h"
#include "engine/render/shader_const.h"
#include "engine/render/shader_constants.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/render/vertex_shader.h"
#include "engine/surfaces/bezier/bezier_cylinder.h"
#include "engine/surfaces/bezier/bezier_cylinder2.h"
#include "engine/surfaces/bezier/bezier_cylinder3.h"
#include "engine/surfaces/bezier/bezier_mesh.h"
#include "engine/surfaces/bezier/bezier_patch.h"
#include "engine/surfaces/bezier/bezier_rectangle.h"
#include "engine/surfaces/bezier/bezier_rectangle2.h"
#include "engine/surfaces/bezier/bezier_rectangle3.h"
#include "engine/surfaces/bezier/bezier_triangle.h"
#include "engine/surfaces/bezier/bezier_triangle2.h"
#include "engine/surfaces/bezier/bezier_triangle3.h"
#include "engine/surfaces/bsp/bsp_node.h"
#include "engine/surfaces/bsp/bsp_tree.h"
#include "engine/surfaces/clod/clod_mesh.h"
#include "engine/surfaces/planar/bump_map.h"
#include "engine/surfaces/planar/gloss_map.h"
#include "engine/surfaces/planar/planar_reflection.h"
#include "engine/surfaces/planar/planar_shadow.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/portals/portal.h"
#include "engine/surfaces/terrain/terrain_page.h"
#include "plugins/scene_player/oxa_param_registry.h"
#include "plugins/scene_player/oxa_renderer_factory.h"

namespace {

// The scene player draws through the OpenGL back end.
Renderer* CreateVeldRenderer(int width, int height) {
  // Hands over a bare pointer and keeps none, so the renderer's lifetime is the caller's to
  // manage. The size given here takes the place of the default constructor's 320 x 200.
  return new VeldOGLRenderer(width, height);
}

// Returns 1 once the scan has been called and 0 when there was nothing to scan. The cast gives
// null both for a null renderer and for one that is not an OpenGLRenderer, so one test covers the
// two. The 1 says nothing of what the scan found.
int ScanVeldRenderer(Renderer* renderer) {
  auto* gl = dynamic_cast<OpenGLRenderer*>(renderer);
  if (gl == nullptr) return 0;
  gl->ScanCapabilities();
  return 1;
}

// Does nothing for a null renderer or one of another kind, and unlike ScanVeldRenderer it gives
// the caller no sign of that.
void EnableVeldVertexArrays(Renderer* renderer) {
  if (auto* gl = dynamic_cast<OpenGLRenderer*>(renderer)) gl->EnableVertexArray();
}

// The functions are matched to the fields of OxaRendererFactory by position: create, scan, enable
// vertex arrays. A change in the order of those fields must be followed here. The constant lives
// as long as the program, while the matching stop puts an empty factory in its place.
const OxaRendererFactory kVeldRendererFactory{&CreateVeldRenderer, &ScanVeldRenderer, &EnableVeldVertexArrays};

// One entry of the table: what to run on the way up and what to run on the way down. Either
// pointer may be null, and both loops test for that before they call.
struct EngineStartupStep {
  // Plain function pointers, so the lambdas in the table must capture nothing. The lambdas are
  // needed because a registration such as VertexShader::RegisterStreamFactory returns an int, and
  // its address would not convert to a pointer to a void function; the lambda drops the result.
  void (*start)();
  // Null for a step that just registers a stream factory: the factory map is destroyed as a whole
  // by the stop of Object's step, so there is nothing to undo one by one.
  void (*stop)();
};

// Run first to last by StartEngine and last to first by StopEngine.
const EngineStartupStep kEngineStartupSteps[] = {
    {[] { Spatial::RegisterStreamFactory(); }, nullptr},
    {[] { LightTargetNode::RegisterStreamFactory(); }, nullptr},
    {[] { DirectionalLight::RegisterStreamFactory(); }, nullptr},
    {[] { Polypoint::RegisterStreamFactory(); }, nullptr},
    {[] {
       // The pattern of the steps with a default state: the start registers the stream factory and
       // then the default, while the stop releases just the default. This is the first such step,
       // so its default is the last to be released.
       DitherState::RegisterStreamFactory();
       DitherState::RegisterDefaultState();
     },
     [] { DitherState::ReleaseDefaultState(); }},
    {[] { RenderState::RegisterStreamFactory(); }, nullptr},
    {[] {
       // RenderState's own step stands between DitherState's and this one, so the table is not
       // grouped by kind. What settles the place of a new step is what it needs in place when it
       // starts and what must still be there when it stops.
       FogState::RegisterStreamFactory();
       FogState::RegisterDefaultState();
     },
     [] { FogState::ReleaseDefaultState(); }},
    {[] {
       AlphaState::RegisterStreamFactory();
       AlphaState::RegisterDefaultState();
     },
     [] { AlphaState::ReleaseDefaultState(); }},
    {[] {
       CgFXState::RegisterStreamFactory();
       CgFXState::RegisterDefaultState();
     },
     [] { CgFXState::ReleaseDefaultState(); }},
    {[] {
       LightState::RegisterStreamFactory();
       // DirectionalLight has its factory by now, but PointLight, SpotLight, AmbientLight and
       // Light register further down. Building this default must not count on their factories.
       LightState::RegisterDefaultState();
     },
     [] { LightState::ReleaseDefaultState(); }},
    {[] { DlodNode::RegisterStreamFactory(); }, nullptr},
    {[] {
       WireframeState::RegisterStreamFactory();
       WireframeState::RegisterDefaultState();
     },
     [] { WireframeState::ReleaseDefaultState(); }},
    {[] {
       TextureState::RegisterStreamFactory();
       // Image and Texture register after this step, so building the default must not depend on
       // loading either of them from a stream.
       TextureState::RegisterDefaultState();
     },
     [] { TextureState::ReleaseDefaultState(); }},
    {[] {
       ShadeState::RegisterStreamFactory();
       ShadeState::RegisterDefaultState();
     },
     [] { ShadeState::ReleaseDefaultState(); }},
    {[] { Image::RegisterStreamFactory(); }, nullptr},
    {[] { ScreenPolygon::RegisterStreamFactory(); }, nullptr},
    {[] {
       CullState::RegisterStreamFactory();
       CullState::RegisterDefaultState();
     },
     [] { CullState::ReleaseDefaultState(); }},
    {[] { PointLight::RegisterStreamFactory(); }, nullptr},
    {[] { Texture::RegisterStreamFactory(); }, nullptr},
    {[] { BillboardNode::RegisterStreamFactory(); }, nullptr},
    {[] { Node::RegisterStreamFactory(); }, nullptr},
    {[] { TriMesh::RegisterStreamFactory(); }, nullptr},
    {[] {
       BlendingState::RegisterStreamFactory();
       BlendingState::RegisterDefaultState();
     },
     [] { BlendingState::ReleaseDefaultState(); }},
    {[] { SpotLight::RegisterStreamFactory(); }, nullptr},
    {[] {
       ZBufferState::RegisterStreamFactory();
       ZBufferState::RegisterDefaultState();
     },
     [] { ZBufferState::ReleaseDefaultState(); }},
    {[] { Polyline::RegisterStreamFactory(); }, nullptr},
    {[] {
       PolygonOffsetState::RegisterStreamFactory();
       PolygonOffsetState::RegisterDefaultState();
     },
     [] { PolygonOffsetState::ReleaseDefaultState(); }},
    {[] { Light::RegisterStreamFactory(); }, nullptr},
    {[] { Geometry::RegisterStreamFactory(); }, nullptr},
    {[] {
       MaterialState::RegisterStreamFactory();
       // Not all state types have a default to install: the EffectState step that follows
       // registers a factory and nothing more, as RenderState's does.
       MaterialState::RegisterDefaultState();
     },
     [] { MaterialState::ReleaseDefaultState(); }},
    {[] { EffectState::RegisterStreamFactory(); }, nullptr},
    {[] { CameraNode::RegisterStreamFactory(); }, nullptr},
    {[] { LightNode::RegisterStreamFactory(); }, nullptr},
    {[] { Camera::RegisterStreamFactory(); }, nullptr},
    {[] { SwitchNode::RegisterStreamFactory(); }, nullptr},
    {[] { CameraTargetNode::RegisterStreamFactory(); }, nullptr},
    {[] { AmbientLight::RegisterStreamFactory(); }, nullptr},
    {[] {
       VertexColorState::RegisterStreamFactory();
       // The last default to be installed and so the first to be released. By then the stop of
       // Object's step, further down the table, has destroyed the stream factory map, so releasing
       // this default or the ones before it must not need a factory lookup.
       VertexColorState::RegisterDefaultState();
     },
     [] { VertexColorState::ReleaseDefaultState(); }},
    {[] { SmartVector2fDataContainer::RegisterStreamFactory(); }, nullptr},
    {[] { SmartVector3fDataContainer::RegisterStreamFactory(); }, nullptr},
    {[] { SmartIntDataContainer::RegisterStreamFactory(); }, nullptr},
    {[] { SmartColorRGBDataContainer::RegisterStreamFactory(); }, nullptr},
    {[] { Controller::RegisterStreamFactory(); }, nullptr},
    {[] { SmartDataContainer::RegisterStreamFactory(); }, nullptr},
    {[] { Object::RegisterStreamFactory(); }, [] { DestroyStreamFactoryMap(); }},
    {[] { VeldController::RegisterStreamFactory(); }, nullptr},
    {[] { FloatVeldController::RegisterStreamFactory(); }, nullptr},
    {[] { IntVeldController::RegisterStreamFactory(); }, nullptr},
    {[] { ColorRGBVeldController::RegisterStreamFactory(); }, nullptr},
    {[] { Vector2VeldController::RegisterStreamFactory(); }, nullptr},
    {[] { Vector3VeldController::RegisterStreamFactory(); }, nullptr},
    {[] { IVector3VeldController::RegisterStreamFactory(); }, nullptr},
    {[] { EulerVeldController::RegisterStreamFactory(); }, nullptr},
    {[] { QuaternionVeldController::RegisterStreamFactory(); }, nullptr},
    {[] { MorphVeldController::RegisterStreamFactory(); }, nullptr},
    {[] { OxaParamRegistryC::InstallHostHooks(); }, [] { OxaParamRegistryC::RemoveHostHooks(); }},
    {[] { SetOxaRendererFactory(kVeldRendererFactory); }, [] { SetOxaRendererFactory({}); }},
    {[] { KeyframeController::RegisterStreamFactory(); }, nullptr},
    {[] { PointController::RegisterStreamFactory(); }, nullptr},
    {[] { Particles::RegisterStreamFactory(); }, nullptr},
    {[] { ParticleController::RegisterStreamFactory(); }, nullptr},
    {[] { IKGoal::RegisterStreamFactory(); }, nullptr},
    {[] { IKJoint::RegisterStreamFactory(); }, nullptr},
    {[] { IKController::RegisterStreamFactory(); }, nullptr},
    {[] { SkinController::RegisterStreamFactory(); }, nullptr},
    {[] { BezierPatch::RegisterStreamFactory(); }, nullptr},
    {[] { BezierMesh::RegisterStreamFactory(); }, nullptr},
    {[] { BezierRectangle::RegisterStreamFactory(); }, nullptr},
    {[] { BezierRectangle2::RegisterStreamFactory(); }, nullptr},
    {[] { BezierRectangle3::RegisterStreamFactory(); }, nullptr},
    {[] { BezierTriangle::RegisterStreamFactory(); }, nullptr},
    {[] { BezierTriangle2::RegisterStreamFactory(); }, nullptr},
    {[] { BezierTriangle3::RegisterStreamFactory(); }, nullptr},
    {[] { BezierCylinder::RegisterStreamFactory(); }, nullptr},
    {[] { BezierCylinder2::RegisterStreamFactory(); }, nullptr},
    {[] { BezierCylinder3::RegisterStreamFactory(); }, nullptr},
    {[] { ClodMesh::RegisterStreamFactory(); }, nullptr},
    {[] { BspNode::RegisterStreamFactory(); }, nullptr},
    {[] { BspTree::RegisterStreamFactory(); }, nullptr},
    {[] { ConvexRegionManager::RegisterStreamFactory(); }, nullptr},
    {[] { ConvexRegion::RegisterStreamFactory(); }, nullptr},
    {[] { Portal::RegisterStreamFactory(); }, nullptr},
    {[] { TerrainPage::RegisterStreamFactory(); }, nullptr},
    {[] { PlanarShadow::RegisterStreamFactory(); }, nullptr},
    {[] { PlanarReflection::RegisterStreamFactory(); }, nullptr},
    {[] { GlossMap::RegisterStreamFactory(); }, nullptr},
    {[] { BumpMap::RegisterStreamFactory(); }, nullptr},
    {[] { ProjectedTexture::RegisterStreamFactory(); }, nullptr},
    {[] { RenderRegistry::Start(); }, [] { RenderRegistry::Stop(); }},
    {[] { EffectModel::RegisterStreamFactory(); }, nullptr},
    {[] { OpenGLCamera::RegisterStreamFactory(); }, nullptr},
    {[] { Shader::RegisterStreamFactory(); }, nullptr},
    {[] { VertexShader::RegisterStreamFactory(); }, nullptr},
    {[] { PixelShader::RegisterStreamFactory(); }, nullptr},
    {[] { ShaderConst::RegisterStreamFactory(); }, nullptr},
    {[] { ShaderConstants::RegisterStreamFactory(); }, nullptr},
    {[] { EffectBillboard::RegisterStreamFactory(); }, nullptr},
    {[] { EffectTexTransformer::RegisterStreamFactory(); }, nullptr},
    {[] { EffectTexDisplacement::RegisterStreamFactory(); }, nullptr},
    {[] { EffectSpikes::RegisterStreamFactory(); }, nullptr},
    {[] { EffectBillboardWithTrail::RegisterStreamFactory(); }, nullptr},
    {[] { EffectStream::RegisterStreamFactory(); }, nullptr},
    {[] { EffectTCBCurveField::RegisterStreamFactory(); }, nullptr},
    {[] { EffectTCBCurveMorph::RegisterStreamFactory(); }, nullptr},
    {[] { EffectMetaballs::RegisterStreamFactory(); }, nullptr},
};

// True from the beginning of StartEngine to the end of StopEngine. It is a plain bool with no
// lock, so callers must not run the two functions at the same time from different threads.
bool g_started = false;

}  // namespace

// Call this once main is running, not from the initializer of another static: the steps use type
// records such as VertexShader::TYPE, which are statics of other files, and C++ sets no order
// between the initializers of different files.
void StartEngine() {
  if (g_started) return;
  // Set before the first step runs, so a step that calls StartEngine itself returns at once
  // instead of walking the table again. IsEngineStarted therefore already answers true while the
  // steps are still running.
  g_started = true;
  for (const EngineStartupStep& step : kEngineStartupSteps) {
    if (step.start != nullptr) step.start();
  }
}

// Without a start before it, this does nothing, so a second call in a row is harmless. The whole
// table is walked, on the footing that StartEngine ran all of it.
void StopEngine() {
  if (!g_started) return;
  // The test compares i with 0 and then lowers it, so the body sees the last index first and 0
  // last. With three steps, i starts at 3 and the body runs with 2, 1 and 0. A test of i >= 0
  // would hold forever, since size_t has no negative values.
  for (std::size_t i = sizeof kEngineStartupSteps / sizeof kEngineStartupSteps[0]; i-- > 0;) {
    // The stops that run are, in order, RenderRegistry's, the reset of the renderer factory, the
    // removal of the host hooks and the destruction of the stream factory map. The default states
    // follow, from VertexColorState back to DitherState.
    if (kEngineStartupSteps[i].stop != nullptr) kEngineStartupSteps[i].stop();
  }
  // Cleared after the last stop, so a stop that asks IsEngineStarted still gets true, and one that
  // calls StartEngine gets no new start. From here on StartEngine walks the table again, so a
  // start must be able to run once more after the stops.
  g_started = false;
}

bool IsEngineStarted() {
  return g_started;
}
