// What one frame of the demo draws, in order.
#include "demo/demo.h"
#include "demo/particles.h"
#include "demo/camera.h"
#include "demo/emission.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "engine/screen_pass.h"
#include "graph/registry.h"

namespace {

// The frame starts from "screen" and the three bloom images cleared to the
// scene's colour, whatever drew into them last (the loading screen, a pick).
void clear_colour_images(Vector<4, float> color) {
    // Only mip level 0 is cleared here; the bloom image's smaller levels are rebuilt from it by
    // the glGenerateMipmap at the end of compose_frame.
    for (const char* target : {"screen", "bloom_secondary", "bloom_primary", "bloom"})
        glClearTexImage(image(target).texture, 0, GL_RGBA, GL_FLOAT, &color.x);
}

// "SINGLE CAMERA (" or "TWO CAMERAS (" with the earlier and later camera.
void log_camera_change(const char* heading, const PoseBlend& cameras) {
    // Called only when the camera mode differs from the previous frame's, so each switch is logged
    // once and not on every frame.
    log_line(heading + std::to_string(cameras.earlier) + ", " + std::to_string(cameras.later));
}

// Records 1, 2 and 3 carry the grade as positions: their position at t becomes the final pass's
// lift, gain and gamma. Record 1 is also the shake track, through its rotation and scale.
void set_grading(const DemoScene& scene, float t) {
    Node& final_pass = node("final");
    final_pass.uniform("lift", scene.animations[1].position_at(t));
    final_pass.uniform("gain", scene.animations[2].position_at(t));
    final_pass.uniform("gamma", scene.animations[3].position_at(t));
    final_pass.uniform("time", t);
}

// Layers draw in scene.layers order. Layer::draw points its outputs at target and bloom only for
// the draw and then restores "screen" and "bloom".
void draw_layers(DemoScene& scene, float t, const Matrix4& camera, const std::string& target, const std::string& bloom) {
    for (Layer& layer : scene.layers) layer.draw(t, camera, target, bloom);
}

// The shake of the frame at t: two draws from the scene's random engine, x first.
Vector<2, float> draw_shake(DemoScene& scene, float t) {
    // Each axis scales the track's amplitude by -1 + 2u. For example, with the rotation value at
    // 0.4 and u = 0.75, x = 0.4 * 0.5 = 0.2. x always draws first, so each frame takes the same
    // two values from the random engine in the same order.
    const Animation& shake_track = scene.animations[1];
    Vector<2, float> shake;
    shake.x = shake_track.rotation.value_at(t) * (-1.0f + 2.0f * uniform_unit(scene.rng));
    shake.y = shake_track.scale.value_at(t) * (-1.0f + 2.0f * uniform_unit(scene.rng));
    return shake;
}

// Moves the particles on to t and emits the frame's new ones; draws nothing.
void advance_particles(DemoScene& scene, float t) {
    // Simulation runs before emission, so particles emitted this frame are first moved by the next
    // frame's simulate.
    Node& simulate = node("particles.simulate");
    simulate.uniform("time", t);
    simulate.run();

    // Records 5 to 8 are the four emitters. Each gives its position as xyz and its scale as w, and
    // the buffer is uploaded before emit runs.
    for (std::size_t k = 0; k < 4; ++k) {
        const Animation& emitter = scene.animations[5 + k];
        scene.emitters[k] = Vector<4, float>(emitter.position_at(t), emitter.scale.value_at(t));
    }
    // Only records 5 and 7 set emit rates, through their rotation. A rate of 0.0125 gives 125
    // particles.
    const std::int32_t count_1 = emit_count(scene.animations[5].rotation.value_at(t));
    const std::int32_t count_2 = emit_count(scene.animations[7].rotation.value_at(t));
    Node& emit = node("particles.emit");
    emit.uniform("first_to_emit", scene.first_to_emit);
    emit.uniform("emit_count_1", count_1);
    emit.uniform("emit_count_2", count_2);
    emit.uniform("time", t);
    // The uniform above already holds the old start, so this frame emits from there. With first =
    // kParticleCount - 100 and counts 125 and 0, the next start wraps around to 25.
    scene.first_to_emit = next_first_to_emit(scene.first_to_emit, count_1, count_2);
    buffer("emitters").replace(scene.emitters);
    // The group count rounds up to groups of 256. For 125 + 0 particles that is (125 + 255) / 256
    // = 1, and nothing to emit gives 0 groups.
    emit.set_groups(static_cast<GLuint>((count_1 + count_2 + 255) / 256));
    emit.run();
}

// With one camera, particles land in "screen" through the camera whose layers were drawn there.
// With two cameras, they always land in "secondary" through c1.
void run_particles(DemoScene& scene, float t, const PoseBlend& cameras, const Matrix4& c0, const Matrix4& c1) {
    advance_particles(scene, t);
    Node& draw = node("particles.draw");
    const bool one_camera = scene.camera_mode == CameraMode::one_camera;
    draw.output("out_color", image(one_camera ? "screen" : "secondary"));
    draw.uniform("object_to_clip", one_camera ? (cameras.later == kPrimaryCameraPose ? c0 : c1) : c1);
    draw.uniform("time", t);
    draw.run();
}

}  // namespace

// Depth is cleared to 1.0, the far end of the default depth range.
void clear_scene_depth() {
    const float farthest = 1.0f;
    glClearTexImage(image("depth").texture, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &farthest);
}

// Both cameras take the same shake. c0 is built from record 0 and c1 from record 4, and they are
// built before anything is drawn.
void compose_frame(DemoScene& scene, float t) {
    const Vector<2, float> shake = draw_shake(scene, t);
    const Matrix4 c0 = shaken_camera(scene.animations[0], t, shake);
    const Matrix4 c1 = shaken_camera(scene.animations[4], t, shake);

    clear_scene_depth();
    clear_colour_images(scene.engine.scene_clear);
    set_grading(scene, t);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Record 4's pose blend also chooses the cameras. Equal earlier and later poses mean a single
    // camera, which is c0 when that pose is kPrimaryCameraPose and c1 otherwise.
    const PoseBlend cameras = scene.animations[4].pose_at(t);
    if (cameras.later == cameras.earlier) {
        if (scene.camera_mode == CameraMode::two_cameras) log_camera_change("SINGLE CAMERA (", cameras);
        draw_layers(scene, t, cameras.later == kPrimaryCameraPose ? c0 : c1, "screen", "bloom");
        scene.camera_mode = CameraMode::one_camera;
    } else {
        if (scene.camera_mode == CameraMode::one_camera) log_camera_change("TWO CAMERAS (", cameras);
        node("clearer").clear(scene.engine.scene_clear);
        draw_layers(scene, t, c0, "primary", "bloom_primary");
        // Depth is cleared between the two passes so the first camera's depth cannot hide layers
        // in the second pass.
        clear_scene_depth();
        draw_layers(scene, t, c1, "secondary", "bloom_secondary");
        scene.camera_mode = CameraMode::two_cameras;
    }
    glDisable(GL_BLEND);

    run_particles(scene, t, cameras, c0, c1);

    // The fade runs only when two cameras were drawn. Its scale comes from the camera blend.
    if (scene.camera_mode == CameraMode::two_cameras) {
        Node& fade = node("kori_fade");
        fade.clear(kClearColor);
        fade.uniform("scale", fade_scale(cameras));
        fade.run();
    }
    // The bloom image's mip chain is regenerated from level 0 after every draw of the frame.
    glBindTexture(GL_TEXTURE_2D, image("bloom").texture);
    glGenerateMipmap(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
}

// Keeps the state of a frame that is not drawn in step with compose_frame: the same two random
// draws, pose blending, camera mode and particle emission. The shake itself is discarded.
void advance_frame(DemoScene& scene, float t) {
    draw_shake(scene, t);
    // A layer's draw turns its stored pose angles; later frames blend from those.
    for (Layer& layer : scene.layers) layer.advance(t);
    const PoseBlend cameras = scene.animations[4].pose_at(t);
    // The mode is stored here without a log line, so a switch that happens during frames that are
    // only advanced is never logged.
    scene.camera_mode = cameras.later == cameras.earlier ? CameraMode::one_camera : CameraMode::two_cameras;
    advance_particles(scene, t);
}
