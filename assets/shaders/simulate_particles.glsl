// Moves every emitted particle through the flow field of the 3D noise
// (unit 0, read with trilinear filtering done here, since the texture unit
// samples nearest). Position w holds kind * 1000 + birth beat (negative:
// not emitted or gone); velocity w the beat it was last moved, so a step is
// as long as the time since. Kind 0 is engine exhaust (short-lived, drags,
// rises), kind 1 sparks (longer-lived, swirl, sink). Dead particles are
// marked so drawing and this pass skip them.

#ifdef compute
layout(local_size_x = 256) in;
layout(std430) buffer position_buffer { vec4 positions[]; };
layout(std430) buffer velocity_buffer { vec4 velocities[]; };
uniform sampler3D noise;
uniform float time;

vec4 flow_at(vec3 p) {
    vec3 g = p * 6.0 + vec3(0.0, 0.0, time * 0.05);
    vec3 base = floor(g);
    vec3 f = g - base;
    f = f * f * (3.0 - 2.0 * f);
    ivec3 i = ivec3(base) & 255;
    vec4 sum = vec4(0.0);
    for (int k = 0; k < 8; ++k) {
        ivec3 o = ivec3(k & 1, (k >> 1) & 1, (k >> 2) & 1);
        vec3 w = mix(1.0 - f, f, vec3(o));
        sum += texelFetch(noise, (i + o) & 255, 0) * (w.x * w.y * w.z);
    }
    return sum;
}

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (positions[i].w < 0.0) return;
    vec4 p = positions[i];
    vec4 v = velocities[i];
    float kind = floor(p.w / 1000.0);
    float born = p.w - kind * 1000.0;
    float life = kind < 0.5 ? 3.0 : 4.0;
    if (time - born > life || time < born - 0.5) {
        positions[i].w = -1.0;
        return;
    }
    float dt = clamp(time - v.w, 0.0, 0.25);
    vec4 n = flow_at(p.xyz);
    vec3 flow = n.xyz * n.w;
    if (kind < 0.5) {
        v.xyz += (flow * 2.5 + vec3(0.0, 0.08, 0.0)) * dt;
        v.xyz *= exp(-1.5 * dt);
    } else {
        v.xyz += (flow * 0.3 - vec3(0.0, 0.04, 0.0)) * dt;
        v.xyz *= exp(-1.0 * dt);
    }
    p.xyz += v.xyz * dt;
    positions[i] = p;
    velocities[i] = vec4(v.xyz, time);
}
#endif
