// Key tracks as the direction file stores them, with the evaluation rule
// the demo uses (the first key's value before it, linear between keys, the
// last key's value after it), so cuts and holds can be keyed from what a
// track already says at a time.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

struct Key {
    float t;
    float v[3];
};

class Track {
public:
    explicit Track(int components, float fallback = 0.0f) : components_(components), fallback_(fallback) {}

    void add(float t, float a, float b = 0.0f, float c = 0.0f) {
        Key k{t, {a, b, c}};
        // After every key whose time is not later: equal times keep their order.
        auto at = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Key& y) { return x < y.t; });
        keys_.insert(at, k);
    }
    // Component i at t.
    float at(float t, int i = 0) const {
        if (keys_.empty()) return fallback_;
        std::size_t n = 0;
        while (n < keys_.size() && t > keys_[n].t) ++n;
        if (n == keys_.size()) n = keys_.size() - 1;
        if (n == 0) return keys_[0].v[i];
        const Key& a = keys_[n - 1];
        const Key& b = keys_[n];
        const float f = b.t > a.t ? std::clamp((t - a.t) / (b.t - a.t), 0.0f, 1.0f) : 1.0f;
        return a.v[i] + (b.v[i] - a.v[i]) * f;
    }
    // Holds the value the track has at t up to t, then jumps to (a, b, c).
    void cut(float t, float a, float b = 0.0f, float c = 0.0f) {
        if (!keys_.empty()) add(t, at(t, 0), at(t, 1), at(t, 2));
        add(t, a, b, c);
    }
    const std::vector<Key>& keys() const { return keys_; }
    int components() const { return components_; }

private:
    int components_;
    float fallback_;
    std::vector<Key> keys_;
};

// One direction entry: a layer (name and path prefix) or a record named "a"
// with path "q" that only carries tracks.
struct Entry {
    Entry(std::string name_, std::string path_) : name(std::move(name_)), path(std::move(path_)) {}
    std::string name, path;
    Track position{3};
    Track pose{1};
    Track rotation{1};
    Track scale{1, 1.0f};

    // Keys a placement at t, moving smoothly from the previous keys.
    void move(float t, float x, float y, float z, float s, float r = 0.0f) {
        position.add(t, x, y, z);
        scale.add(t, s);
        rotation.add(t, r);
    }
    // Jumps to a placement at t.
    void cut(float t, float x, float y, float z, float s, float r = 0.0f) {
        position.cut(t, x, y, z);
        scale.cut(t, s);
        rotation.cut(t, r);
    }
    // Hidden from t on (scale 0 where it stands).
    void hide(float t) { scale.cut(t, 0.0f); }
    // Moves into pose p, arriving at t after a transition of ease beats.
    void step(float t, int p, float ease = 0.25f) {
        if (!pose.keys().empty()) pose.add(t - ease, pose.at(t - ease));
        pose.add(t, static_cast<float>(p));
    }
};
