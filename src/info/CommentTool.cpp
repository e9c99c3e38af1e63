/*
 * Runs one comment command against a store folder: checks the store, then prints or saves the
 * comment under the path's key, turning refusals and PlatformError into a line on err and status
 * 1.
 */
#include "info/CommentTool.h"

#include "info/CommentStore.h"
#include "platform/Error.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string keyOf(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path; // keys are compared exactly: an absolute path is taken as it stands
    // Purely textual: from /pics, "a/../b.bmp" becomes /pics/b.bmp, and symbolic links are not
    // resolved.
    return (std::filesystem::current_path() / path).lexically_normal().string();
}

} // namespace

int COMMENTCOMMAND(const std::string& storeFolder, const std::vector<std::string>& args,
                   std::ostream& out, std::ostream& err) {
    if (args.empty() || args.size() > 2 || args[0].empty()) {
        err << "usage: lumicade-tool comment PATH [TEXT]\n";
        return 2;
    }
    const CommentState store{storeFolder};
    const std::string key = keyOf(args[0]);
    try {
        // Done before the read or write, so that an interrupted change is settled first; its
        // notice does not alter the exit status.
        if (auto notice = COMMENTCHECK(store)) {
            std::replace(notice->text.begin(), notice->text.end(), '\r', '\n'); // a box's lines
            err << notice->title << ": " << notice->text << '\n';
        }
        if (args.size() == 1) {
            out << COMMENTLOAD(store, key) << '\n';
            return 0;
        }
        const CommentResult result = COMMENTSAVE(store, key, args[1]);
        // Unchanged text gives no notice, so it exits with 0 just as a written comment does.
        if (const auto notice = commentNotice(result, key)) {
            err << notice->title << ": " << notice->text << '\n';
            return 1;
        }
        return 0;
    } catch (const platform::PlatformError& e) {
        err << "comment store in " << storeFolder << ": " << e.what() << '\n';
        return 1;
    }
}
