// A test process as small as one can be, for tests/sandbox_test.cpp: the sandbox linked
// in, it says its home and its temporary folder, then waits for its standard input to
// close and ends as a test does.
#include <cstdio>
#include <cstdlib>

int main() {
    std::printf("%s\n%s\n", std::getenv("HOME"), std::getenv("TMPDIR"));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}
