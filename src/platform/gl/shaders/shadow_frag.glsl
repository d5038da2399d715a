// Depth only: the depth buffer is the output.
void main() {}
