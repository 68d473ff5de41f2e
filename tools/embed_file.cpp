// Build-time helper: turns one file into a C++ byte array and a header that
// declares it, so the program carries its pictures, fonts and certificate
// without reading anything from disk at run time.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: embed_file INPUT NAME OUT_CPP OUT_HPP\n";
        return 2;
    }
    const std::string input = argv[1], name = argv[2], out_cpp = argv[3], out_hpp = argv[4];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "embed_file: cannot read " << input << "\n";
        return 1;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());

    std::ofstream hpp(out_hpp, std::ios::trunc);
    hpp << "// Generated from " << input << "; do not edit.\n"
        << "#pragma once\n#include <cstddef>\n#include <span>\n\n"
        << "namespace embedded {\n"
        << "extern const unsigned char " << name << "_data[];\n"
        << "extern const std::size_t " << name << "_size;\n"
        << "inline std::span<const unsigned char> " << name << "() { return {" << name << "_data, "
        << name << "_size}; }\n"
        << "}  // namespace embedded\n";

    std::ofstream cpp(out_cpp, std::ios::trunc);
    cpp << "// Generated from " << input << "; do not edit.\n#include <cstddef>\n\n"
        << "namespace embedded {\n"
        << "extern const std::size_t " << name << "_size = " << bytes.size() << ";\n"
        << "alignas(16) extern const unsigned char " << name << "_data[] = {";
    char buf[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) cpp << "\n";
        std::snprintf(buf, sizeof buf, "%u,", bytes[i]);
        cpp << buf;
    }
    if (bytes.empty()) cpp << "0";
    cpp << "\n};\n}  // namespace embedded\n";
    return (hpp && cpp) ? 0 : 1;
}
