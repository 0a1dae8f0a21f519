// The demo's own assets: every file the direction and the layers'
// descriptions name exists and reads whole, every picture decodes, every shader
// builds, the choreography keeps its promises (placeholder records, two
// rigged characters, cross-fades), and the whole demo starts without a
// warning and draws a picture that is neither blank nor broken at every
// sixteenth beat.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "graph/image.h"
#include "assets/skeleton.h"
#include "demo/demo.h"
#include "demo/direction_reader.h"
#include "demo/emission.h"
#include "demo/layer_description.h"
#include "demo/timeline.h"
#include "assets/asset_path.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "graph/registry.h"
#include "support/driver_waits.h"
#include "support/gl_fixture.h"
#include "support/log_capture.h"

namespace {

const char* const kGraphShaders[] = {"final", "kori_fade", "clearer", "simulate_particles", "emit_particles",
                                     "draw_particles"};

struct Direction {
    std::vector<Animation> animations;
    std::vector<DirectionEntry> entries;
    std::map<std::string, std::string> layers;  // name -> path prefix
};

Direction read_direction() {
    Direction d;
    EXPECT_EQ(read_direction_file("assets/direction", d.animations, d.entries), ReadStatus::complete);
    for (const DirectionEntry& e : d.entries)
        if (!(e.name == "a" && e.path == "q")) d.layers[e.name] = e.path;
    return d;
}

// The pictures a layer's description names besides its own; none of its lines is bad.
std::vector<std::string> described_pictures(const std::string& path) {
    std::vector<std::string> problems, files;
    for (const DescribedPicture& picture : read_layer_description(layer_description_file(path), problems).pictures)
        files.push_back(picture.file);
    EXPECT_TRUE(problems.empty()) << path << ": " << (problems.empty() ? "" : problems[0]);
    return files;
}

struct LayerFiles {
    Mesh mesh;
    std::vector<std::vector<float>> angles, scales;
    std::vector<std::vector<Vector<3, float>>> offsets;
    ReadStatus mesh_status = ReadStatus::missing, pose_status = ReadStatus::missing;
};

LayerFiles read_layer_files(const std::string& path) {
    LayerFiles files;
    MeshRead read = load_mesh_file(path + ".luu");
    files.mesh = std::move(read.mesh);
    files.mesh_status = read.status;
    files.pose_status = load_pose_file(path + ".ele", files.angles, files.scales, files.offsets);
    return files;
}

}  // namespace

TEST(ProductionAssets, DirectionAndLayerFilesReadWholeAndKeepTheirPromises) {
    LogCapture log;
    const Direction d = read_direction();
    ASSERT_GE(d.entries.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_TRUE(is_placeholder(d.entries[i])) << "record " << i;
    for (const char* name : {"pilotti", "pisara", "alus", "pylly", "maa", "liukuhihna_jatkuva", "liukuhihna_päädyt",
                             "kori", "kasvisto", "vahtimestari", "logo", "kupla1"})
        EXPECT_EQ(d.layers.count(name), 1u) << name;
    EXPECT_EQ(d.layers.at("pilotti"), "assets/gfx/popotit/pilotti");  // the loading screen reads this path

    for (const auto& [name, path] : d.layers) {
        const LayerFiles files = read_layer_files(path);
        const Mesh& m = files.mesh;
        EXPECT_EQ(files.mesh_status, ReadStatus::complete) << path;
        EXPECT_EQ(files.pose_status, ReadStatus::complete) << path;
        ASSERT_FALSE(m.joints.empty()) << path;
        EXPECT_FALSE(m.triangles.empty()) << path;
        EXPECT_EQ(files.angles[0].size(), m.joints.size()) << path << ": poses and mesh disagree on the joints";
        EXPECT_EQ(m.bones.size(), 2 * (m.joints.size() - 1)) << path << ": a joint is not reached by a bone";
        for (const auto& w : m.weights) EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-3f) << path;
        EXPECT_TRUE(std::filesystem::exists(asset_path(m.image_path))) << m.image_path;
        EXPECT_TRUE(std::filesystem::exists(asset_path("assets/shaders/" + name + ".glsl"))) << name;
        if (name == "pilotti" || name == "vahtimestari") {
            EXPECT_GE(m.joints.size(), 8u) << name;
            EXPECT_GE(files.angles.size(), 6u) << name;
        }
        if (name == "kori") {
            EXPECT_EQ(std::filesystem::path(m.image_path).filename(), "kori.tif");
        }
    }
    for (const auto& [name, path] : d.layers)
        for (const std::string& file : described_pictures(path))
            EXPECT_TRUE(std::filesystem::exists(asset_path(file))) << path << ": " << file;

    // Camera 1's pose track: every change of camera between neighbouring keys is a cross-fade.
    int fades = 0;
    const auto& cameras = d.animations[4].pose_keys;
    for (std::size_t i = 1; i < cameras.size(); ++i)
        if (cameras[i].pose != cameras[i - 1].pose && cameras[i].time > cameras[i - 1].time) ++fades;
    EXPECT_GE(fades, 3);
    for (const Animation& a : d.animations) {
        for (const auto& k : a.position_keys) EXPECT_TRUE(k.time >= 0.0f && k.time <= kLastBeat);
        for (const auto& k : a.pose_keys) EXPECT_TRUE(k.time >= 0.0f && k.time <= kLastBeat);
    }
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
}

using ProductionGlTest = GlTest;

TEST_F(ProductionGlTest, EveryPictureDecodesAndEveryShaderBuilds) {
    LogCapture log;
    make_image("depth", kWidth, kHeight, kFormatDepth32);
    const Direction d = read_direction();
    std::set<std::string> pictures;
    for (const auto& [name, path] : d.layers) pictures.insert(read_layer_files(path).mesh.image_path);
    for (const auto& [name, path] : d.layers)
        for (std::string& file : described_pictures(path)) pictures.insert(std::move(file));
    for (const std::string& file : pictures) {
        const Image& picture = load_image("test:" + file, file, true);
        EXPECT_GT(picture.width, 0) << file;
        EXPECT_GT(picture.height, 0) << file;
    }
    for (const auto& [name, path] : d.layers)
        EXPECT_NE(make_node("test:" + name, "assets/shaders/" + name + ".glsl").program, 0u) << name;
    for (const char* name : kGraphShaders)
        EXPECT_NE(make_node(std::string("test:") + name, std::string("assets/shaders/") + name + ".glsl").program, 0u)
            << name;
    EXPECT_EQ(log.text().find("WARNING"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
}

// The whole demo at a small size: a clean start-up, then one frame every
// sixteen beats, each lit, finite and unlike the one before; particles fly
// in more than one of them and the bloom image glows in some.
TEST(ProductionDemo, StartsCleanAndDrawsAPictureEverySixteenBeats) {
    constexpr int kW = 160, kH = 90;
    Engine engine(kW, kH, DisplayMode::hidden, "production test", 32, 24);
    ASSERT_TRUE(engine.ready());
    DemoScene scene(engine);
    {
        LogCapture log;
        ASSERT_TRUE(build_demo_graph(scene));
        EXPECT_EQ(log.text().find("WARNING"), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    }
    std::vector<float> pixels(static_cast<std::size_t>(kW) * kH * 4), previous;
    std::vector<Vector<4, float>> particles(static_cast<std::size_t>(kParticleCount));
    int frames_with_particles = 0, frames_with_bloom = 0;
    for (int beat = 0; beat < 308; beat += 16) {
        LogCapture log;
        const float t = static_cast<float>(beat) + 0.05f;
        compose_frame(scene, t);
        glGetTextureImage(image("screen").texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * 4),
                          pixels.data());
        double sum = 0.0, change = 0.0;
        bool finite = true;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (i % 4 == 3) continue;
            finite = finite && std::isfinite(pixels[i]);
            sum += pixels[i];
            if (!previous.empty()) change += std::abs(pixels[i] - previous[i]);
        }
        const double mean = sum / (kW * kH * 3);
        EXPECT_TRUE(finite) << "beat " << beat;
        EXPECT_GT(mean, 0.02) << "beat " << beat << " is blank";
        if (!previous.empty()) {
            EXPECT_GT(change / (kW * kH * 3), 0.01) << "beat " << beat << " repeats the last frame";
        }
        previous = pixels;

        glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        glGetNamedBufferSubData(buffer("particle.pos").id, 0, static_cast<GLsizeiptr>(particles.size() * 16),
                                particles.data());
        int alive = 0;
        for (const auto& p : particles) alive += p.w >= 0.0f;
        frames_with_particles += alive > 0;

        glGetTextureImage(image("bloom").texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * 4),
                          pixels.data());
        float brightest = 0.0f;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (i % 4 != 3) brightest = std::max(brightest, pixels[i]);
        frames_with_bloom += brightest > 0.2f;
        engine.present();
        EXPECT_EQ(log.text().find("WARNING"), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    }
    EXPECT_GE(frames_with_particles, 2);
    EXPECT_GE(frames_with_bloom, 2);
    glDeleteTextures(1, &scene.noise);
}

namespace {

std::vector<GLbitfield> barriers;
void(APIENTRY* real_barrier)(GLbitfield) = nullptr;
void APIENTRY record_barrier(GLbitfield bits) {
    barriers.push_back(bits);
    real_barrier(bits);
}

}  // namespace

// The layers only read their poses: of each frame's barriers, counted through
// the loaded pointer, the particle passes' are left (storage before the
// simulation and the emission, vertex input before the draw). And once the
// first frame is shown, no frame asks the driver anything, so a driver that
// runs GL on a thread of its own never has to drain it.
TEST(ProductionDemo, FramesWaitOnlyForShaderWritesAndNeverOnTheDriver) {
    Engine engine(160, 90, DisplayMode::hidden, "production test", 32, 24);
    ASSERT_TRUE(engine.ready());
    DemoScene scene(engine);
    ASSERT_TRUE(build_demo_graph(scene));
    real_barrier = std::exchange(orvane_glMemoryBarrier, record_barrier);
    constexpr GLbitfield kStorage = GL_SHADER_STORAGE_BARRIER_BIT, kVertex = GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT;
    compose_frame(scene, 0.05f);  // nothing written before the first simulation
    EXPECT_EQ(barriers, (std::vector<GLbitfield>{kStorage, kVertex}));
    engine.present();
    DriverWaitCount waits;
    for (float beat : {64.0f, 176.0f, 176.03f, 288.0f}) {  // two cameras, one, one, two
        barriers.clear();
        compose_frame(scene, beat);
        EXPECT_EQ(barriers, (std::vector<GLbitfield>{kStorage, kStorage, kVertex})) << "beat " << beat;
        engine.present();
        EXPECT_EQ(describe_calls(waits.calls()), "") << "beat " << beat;
        waits.clear();
    }
    // The overlay with a band's boxes and labels asks nothing either, once its program is built.
    engine.hud.shown = true;
    engine.hud.lines = {"beat 176"};
    engine.hud.boxes = {{0, 70, 160, 20, {1, 1, 1, 0.5f}}, {80, 70, 1, 20, {1, 0, 0, 1}}};
    engine.hud.labels = {{2, 72, "position"}};
    engine.present();
    waits.clear();
    engine.present();
    EXPECT_EQ(describe_calls(waits.calls()), "") << "with the overlay and a band";
    orvane_glMemoryBarrier = real_barrier;
    glDeleteTextures(1, &scene.noise);
}
