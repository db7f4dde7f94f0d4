#include <cstdio>
#ifdef _WIN32
int wmain() {
#else
int main() {
#endif
    std::fputs("cobranth-cli: not built yet\n", stderr);
    return 2;
}
