// Lays out a JRDB member area from jrdbgen.py's output, for bench/bench_fetch.sh:
//   jrdb_member_area GENERATED ROOT [--no-daily] [--yearly KIND,KIND...|--yearly none]
// Prints the race dates (yyyymmdd), one a line.
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "memberarea.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s GENERATED ROOT [--no-daily] [--yearly KIND,KIND...|none]\n", argv[0]);
        return 2;
    }
    zenk::test::MemberAreaOptions options;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-daily") {
            options.daily = false;
        } else if (a == "--yearly" && i + 1 < argc) {
            options.yearlyKinds.clear();
            std::stringstream kinds(argv[++i]);
            for (std::string k; std::getline(kinds, k, ',');)
                if (k != "none" && !k.empty()) options.yearlyKinds.push_back(k);
        } else {
            std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], a.c_str());
            return 2;
        }
    }
    try {
        for (const std::string& d : zenk::test::BuildMemberArea(argv[1], argv[2], options).dates)
            std::printf("%s\n", d.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
