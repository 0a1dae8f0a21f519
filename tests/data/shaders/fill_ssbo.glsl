// Three storage buffers: the sum of the first two goes into the third.
#ifdef compute
layout(local_size_x = 4) in;
layout(std430) buffer first_buffer { int first[]; };
layout(std430) buffer second_buffer { int second[]; };
layout(std430) buffer sum_buffer { int sum[]; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    sum[i] = first[i] + second[i];
}
#endif
