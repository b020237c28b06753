// docs/boxes.md, the map from box keywords to files: every keyword the engine knows
// has one row, and the file of each row declares the class of that name.
#include "engine/ZEB_BoxTypes.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, not an error. Callers rely on this: the map
// is checked for emptiness, and a search in a missing source finds nothing and fails with its
// name.
std::string ReadSource(const std::string& relative)
{
    std::ifstream file(std::string(ZEB_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(BoxFiles, TheKeywordMapNamesTheFileOfEveryBox)
{
    const std::string doc = ReadSource("docs/boxes.md");
    ASSERT_FALSE(doc.empty()) << "docs/boxes.md is missing";
    std::map<std::string, std::string> files;
    std::istringstream lines(doc);
    std::string line;
    while (std::getline(lines, line)) {
        // A keyword row: | `ZEB_Keyword` | `boxes/ZEB_File.h` | what it draws |
        if (line.rfind("| `ZEB_", 0) != 0) continue;
        // Offset 3 skips "| `". A search starting from npos finds nothing, so a missing backtick
        // anywhere carries through to fileEnd, and one check covers all.
        const size_t keywordEnd = line.find('`', 3), fileStart = line.find("| `", keywordEnd);
        const size_t fileEnd = fileStart == std::string::npos ? fileStart : line.find('`', fileStart + 3);
        ASSERT_NE(fileEnd, std::string::npos) << "not a keyword row: " << line;
        const std::string keyword = line.substr(3, keywordEnd - 3);
        const std::string file = line.substr(fileStart + 3, fileEnd - fileStart - 3);
        ASSERT_EQ(file.rfind("boxes/", 0), 0u) << line;
        // The "boxes/" check above guarantees at least six characters, so this subtraction cannot
        // wrap.
        ASSERT_EQ(file.substr(file.size() - 2), ".h") << line;
        EXPECT_TRUE(files.emplace(keyword, file).second) << keyword << " has two rows";
        EXPECT_NE(FindBoxType(keyword.c_str()), nullptr) << keyword << " is not a box keyword";
        const std::string header = ReadSource(file);
        // The text is matched literally, spacing included.
        EXPECT_NE(header.find("class " + keyword + " : public ZEB_FX_Generator"), std::string::npos)
            << file << " does not declare " << keyword;
        const std::string source = file.substr(0, file.size() - 2) + ".cpp";
        EXPECT_NE(ReadSource(source).find(keyword + "::Trace("), std::string::npos)
            << source << " does not hold " << keyword << "::Trace";
    }
    // Without matching rows the loop would check nothing and pass; the count prevents that. Adding
    // a box means raising it.
    EXPECT_EQ(files.size(), 28u);
}

} // namespace
