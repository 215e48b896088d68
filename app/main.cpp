// Program entry. "--cli" runs one tool without any window; otherwise the desktop application.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "Quarrix\n");
    return 0;
}
