// .lottie archives: packing one animation, unpacking every animation of an archive, and
// optimising the animations and pictures inside one. Archives are read whole into memory through
// the checked ZIP layer and written through staging, so nothing half-made is ever left behind
// and no name inside an archive ever reaches the disk.
#include "convert/documents/lottie/lottie_ops.h"

#include "catalog/lottie_error.h"
#include "catalog/tool_error.h"
#include "convert/job/staging.h"
#include "platform/fs/file_system.h"
#include "platform/zip/zip_archive.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>

namespace quarrix::LottieOps {

namespace {

// Used on both sides: pack() writes its manifest under this name and manifestOrder() looks it up,
// at the top level of the archive only.
constexpr std::string_view manifestName = "manifest.json";
// The order is a preference: openDotLottie() reads the first of these folders that the archive
// has, so with both present nothing under "a" is listed as an animation.
constexpr std::array<std::string_view, 2> animationFolders{"animations", "a"};
constexpr std::array<std::string_view, 2> pictureFolders{"images", "i"};
constexpr std::string_view noAnimations = "no animations inside";

// WriteFailed leaves the switch for the last return, which prefers the reason the ZIP layer gave
// and falls back to a general text.
LottieError archiveError(const zip::ZipFailure& failure) {
    using Kind = zip::ZipFailure::Kind;
    switch (failure.kind()) {
    case Kind::NotZip: return LottieError::archive("not a ZIP archive");
    case Kind::Damaged: return LottieError::archive("the archive is damaged");
    case Kind::Encrypted: return LottieError::archive("the archive is password-protected");
    case Kind::UnsafeEntry: return LottieError::archive("it holds a link or a special file");
    case Kind::UnsafeName: return LottieError::archive("it holds a file name outside the archive");
    case Kind::TooManyEntries: return LottieError::archive("it holds too many files");
    case Kind::TooLarge: return LottieError::archive("its contents are too large");
    case Kind::WriteFailed: break;
    }
    return LottieError::archive(failure.reason().value_or("the new archive could not be written"));
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which UTF-8
// bytes are wherever char is signed.
std::string lowercase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Cuts at the last dot only, and a dot in first place starts no extension: "a.b.json" gives "a.b",
// while ".json" stays whole. The result is a view into `fileName` and must not outlive it.
std::string_view stem(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Waits while the job is paused; ends the work when it was stopped.
void checkpoint(const JobControl* control) {
    // The wait comes first so that a job stopped during its pause is caught by the test that
    // follows, before more work starts.
    waitWhilePaused(control);
    if (isStopped(control)) throw ToolError::stopped();
}

// The entries of an archive and where its animations and pictures are.
struct DotLottie {
    // `animations` and `files` hold indexes into this vector, so entries may be edited in place
    // but not inserted, removed or reordered once the archive is open.
    std::vector<zip::Entry> entries;
    std::vector<std::size_t> animations;  // indexes into entries, in play order
    std::string pictureFolder;            // empty when the archive has none
    // File entries by name, as read: lookups stay fast in archives of thousands of entries.
    std::unordered_map<std::string, std::size_t> files;

    // The file entry of that name as read, if any.
    const zip::Entry* file(const std::string& name) const {
        const auto found = files.find(name);
        return found == files.end() ? nullptr : &entries[found->second];
    }
    // A ZIP may lack an entry for the folder itself, so a file below it is proof enough. Testing
    // for the slash keeps "animations2/x.json" from passing as "animations".
    bool hasFolder(std::string_view name) const {
        return std::any_of(entries.begin(), entries.end(), [&](const zip::Entry& entry) {
            return entry.name == name || (entry.name.size() > name.size() && entry.name.starts_with(name) &&
                                          entry.name[name.size()] == '/');
        });
    }
    // The name of a file directly inside `folder`, or empty.
    static std::string_view nameInFolder(const zip::Entry& entry, std::string_view folder) {
        // The length test makes the index below valid and demands at least one character after the
        // slash: for "images" the shortest match is "images/a", and "images/" itself gives
        // nothing.
        if (entry.isFolder || entry.name.size() <= folder.size() + 1 || !entry.name.starts_with(folder) ||
            entry.name[folder.size()] != '/')
            return {};
        const std::string_view name = std::string_view(entry.name).substr(folder.size() + 1);
        // Files in deeper folders are left out: "images/sub/a.png" gives an empty name.
        return name.find('/') == std::string_view::npos ? name : std::string_view();
    }
    // Takes a place in play order, not an index into entries. The listed names all came through
    // nameInFolder(), so they contain a slash for rfind to find.
    std::string_view animationName(std::size_t animation) const {
        const std::string_view name = entries[animations[animation]].name;
        return name.substr(name.rfind('/') + 1);
    }
};

// The ids of the manifest's animations, in its order.
std::vector<std::string> manifestOrder(const DotLottie& archive) {
    // The manifest only suggests an order. When it is missing, is not JSON or has no list of
    // animations, the empty result makes openDotLottie() keep the order by name instead of
    // failing.
    std::vector<std::string> ids;
    const auto* entry = archive.file(std::string(manifestName));
    if (!entry) return ids;
    const auto manifest = parse(entry->data);
    if (!manifest || !manifest->is_object()) return ids;
    const auto animations = manifest->find("animations");
    if (animations == manifest->end() || !animations->is_array()) return ids;
    for (const auto& animation : *animations) {
        // An element that is not an object discards the whole order, ids already gathered
        // included, whereas an object without a text id is merely passed over.
        if (!animation.is_object()) return {};
        if (const auto id = animation.find("id"); id != animation.end() && id->is_string())
            ids.push_back(id->get<std::string>());
    }
    return ids;
}

// Builds the index in steps that rely on each other: entries, then the name lookup that
// manifestOrder() needs, then the animations by name, then their play order, and last the picture
// folder. On return there is at least one animation.
DotLottie openDotLottie(const std::filesystem::path& file) {
    DotLottie archive;
    try {
        archive.entries = zip::readArchive(file);
    } catch (const zip::ZipFailure& failure) {
        throw archiveError(failure);
    }
    // When a name occurs twice, emplace keeps the first entry, so lookups by name answer with that
    // one.
    for (std::size_t i = 0; i < archive.entries.size(); ++i)
        if (!archive.entries[i].isFolder) archive.files.emplace(archive.entries[i].name, i);
    const auto animationFolder = std::find_if(animationFolders.begin(), animationFolders.end(),
                                              [&](std::string_view name) { return archive.hasFolder(name); });
    if (animationFolder == animationFolders.end()) throw LottieError::badDotLottie(std::string(noAnimations));

    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        const auto name = DotLottie::nameInFolder(archive.entries[i], *animationFolder);
        // Only the extension is compared without regard to case: "Intro.JSON" is taken, and its
        // name is kept as written.
        if (!name.empty() && lowercase(name).ends_with(".json")) found.push_back(i);
    }
    // A folder lists its files by name; the manifest's order comes first, the unlisted after.
    std::sort(found.begin(), found.end(),
              [&](std::size_t a, std::size_t b) { return archive.entries[a].name < archive.entries[b].name; });
    // Stored before the manifest is applied because animationName() below reads its names through
    // this list.
    archive.animations = std::move(found);
    const auto ids = manifestOrder(archive);
    if (!ids.empty()) {
        // The first listing of an id counts; unlisted files sort after every listed one.
        std::unordered_map<std::string_view, std::size_t> listed;
        // The keys are views into `ids`, which therefore has to stay unchanged for as long as
        // `listed` is used.
        for (std::size_t i = 0; i < ids.size(); ++i) listed.try_emplace(ids[i], i);
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < archive.animations.size(); ++i) {
            const auto position = listed.find(stem(archive.animationName(i)));
            // An unlisted file gets ids.size(), one past the last listed position. With ids "b",
            // "a" and the files a, b and c, the positions are 1, 0 and 2, so the play order
            // becomes b, a, c.
            positions.push_back(position == listed.end() ? ids.size() : position->second);
        }
        std::vector<std::size_t> order(archive.animations.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorting indexes leaves `positions` in step with the list it was built from. The sort
        // must be stable because unlisted files share one position and would otherwise lose their
        // order by name.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
        std::vector<std::size_t> sorted;
        for (const auto i : order) sorted.push_back(archive.animations[i]);
        archive.animations = std::move(sorted);
    }
    // Reached when the folder exists but has no .json file directly inside it.
    if (archive.animations.empty()) throw LottieError::badDotLottie(std::string(noAnimations));

    // Having no picture folder is not an error: the field stays empty, and the picture steps of
    // optimizing and unpacking are then skipped.
    for (const auto folder : pictureFolders) {
        if (archive.hasFolder(folder)) {
            archive.pictureFolder = folder;
            break;
        }
    }
    return archive;
}

// Tells two failures apart: text that does not parse is reported as unreadable under the
// animation's own file name, and JSON of another shape as not a Lottie animation. The entry's text
// stays in the archive, so each call parses it afresh.
Json readArchivedAnimation(const DotLottie& archive, std::size_t animation) {
    auto root = parse(archive.entries[archive.animations[animation]].data);
    if (!root) throw ToolError::unreadable(std::string(archive.animationName(animation)));
    if (!isLottie(*root)) throw LottieError::notLottie();
    return std::move(*root);
}

// The single way out for pack() and optimizeArchive(). ZIP failures are translated inside the
// callback, so Staging sees only the errors that users are shown.
void stageArchive(const std::filesystem::path& destination, const std::vector<zip::Entry>& entries) {
    Staging::write(destination, [&](const std::filesystem::path& staged) {
        try {
            zip::writeArchive(staged, entries);
        } catch (const zip::ZipFailure& failure) {
            // The system refused the new archive (a full disk): named as the other tools name it.
            if (failure.kind() == zip::ZipFailure::Kind::WriteFailed && failure.reason())
                throw ToolError::writeFailed(staged.filename().string(), failure.reason());
            throw archiveError(failure);
        }
        return true;
    });
}

// `name`, or the first of "stem_2.ext", "stem_3.ext", … that `taken` does not hold.
std::string unusedName(const std::string& name, const std::set<std::string>& taken) {
    if (!taken.contains(name)) return name;
    const std::string base(stem(name));
    // The extension keeps its dot and is empty for a name without one. With "a.jpg" and "a_2.jpg"
    // taken, "a.jpg" becomes "a_3.jpg". The caller has to add the result to `taken` itself, or the
    // next call may return it again.
    const std::string extension = name.substr(base.size());
    for (int number = 2;; ++number) {
        std::string candidate = base + "_" + std::to_string(number) + extension;
        if (!taken.contains(candidate)) return candidate;
    }
}

// Inlines the pictures an animation names from the archive's picture folder.
void inlinePictures(Json& root, const DotLottie& archive) {
    const auto assets = root.find("assets");
    if (archive.pictureFolder.empty() || assets == root.end() || !assets->is_array()) return;
    for (auto& asset : *assets) {
        if (!asset.is_object()) continue;
        const auto picture = asset.find("p");
        if (picture == asset.end() || !picture->is_string()) continue;
        const std::string name = picture->get<std::string>();
        // Only a bare file name is looked up in the picture folder. Pictures already inlined, and
        // names with a slash or "..", stay as they are.
        if (name.starts_with("data:") || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
            continue;
        const auto* file = archive.file(archive.pictureFolder + "/" + name);
        // A picture the archive does not hold is no failure: the asset keeps its reference and the
        // animation is still unpacked.
        if (!file) continue;
        // The reverse of what pack() writes: the data URI is complete in itself, so the folder
        // part must be empty, and the flag goes from 0 to 1.
        asset["u"] = "";
        asset["p"] = "data:" + mimeTypeForName(name) + ";base64," + encodeBase64(file->data);
        asset["e"] = 1;
    }
}

// The id has to equal the stem of the animation's file, because manifestOrder() and
// openDotLottie() match the two. pack() uses one id for both.
Json manifestFor(const std::string& id) {
    Json animation = {{"id", id}, {"speed", 1}, {"loop", true}, {"autoplay", true}, {"direction", 1},
                      {"playMode", "normal"}};
    return Json{{"version", "1"}, {"generator", "Quarrix"}, {"author", "Quarrix"}, {"revision", 1},
                {"animations", Json::array({std::move(animation)})}};
}

void optimizeArchive(const std::filesystem::path& source, const std::filesystem::path& destination,
                     const ToolOptions& options, const JobControl* control, const ProgressCallback& progress) {
    DotLottie archive = openDotLottie(source);

    // Old bare picture names to new ones. The picture loop must finish before the animations are
    // rewritten, since any animation may refer to any picture.
    std::map<std::string, std::string> renamed;
    if (options.lottieCompressImages && !archive.pictureFolder.empty()) {
        const std::string& folder = archive.pictureFolder;
        // Filled with every picture name before the loop, so that a new name cannot collide with a
        // picture the loop has yet to reach.
        std::set<std::string> taken;
        for (const auto& entry : archive.entries)
            if (const auto name = DotLottie::nameInFolder(entry, folder); !name.empty()) taken.emplace(name);
        for (auto& entry : archive.entries) {
            const std::string name(DotLottie::nameInFolder(entry, folder));
            if (name.empty()) continue;
            checkpoint(control);
            // Without a maximum size the picture is re-encoded but not scaled down. When that
            // saves nothing, both its bytes and its name stay.
            auto smaller = recompress(entry.data, std::nullopt);
            if (!smaller) continue;
            // The name follows the new format, so a picture may be renamed without changing type:
            // "photo.jpeg" re-encoded as JPEG becomes "photo.jpg".
            std::string newName = std::string(stem(name)) + (smaller->mimeType == "image/jpeg" ? ".jpg" : ".png");
            if (newName != name) {
                // a.png turning JPEG beside an existing a.jpg becomes a_2.jpg: both pictures stay.
                taken.erase(name);
                newName = unusedName(newName, taken);
                taken.insert(newName);
                renamed[name] = newName;
                // `files` still holds the old name after this. The rest of the function reaches
                // entries by index, so it is not affected.
                entry.name = folder + "/" + newName;
            }
            entry.data = std::move(smaller->bytes);
        }
    }

    const std::size_t count = archive.animations.size();
    for (std::size_t animation = 0; animation < count; ++animation) {
        checkpoint(control);
        Json root = optimized(readArchivedAnimation(archive, animation), options);
        // Runs after optimized(), so only the assets that survived are visited. Each reference is
        // looked up once by its old name, so a new name that equals another picture's old one is
        // not replaced again.
        if (const auto assets = root.find("assets"); !renamed.empty() && assets != root.end() && assets->is_array()) {
            for (auto& asset : *assets) {
                if (!asset.is_object()) continue;
                const auto picture = asset.find("p");
                if (picture == asset.end() || !picture->is_string()) continue;
                if (const auto newName = renamed.find(picture->get<std::string>()); newName != renamed.end())
                    *picture = newName->second;
            }
        }
        // Replacing the data in place keeps the entry's name and position, so the manifest, which
        // is copied as read, still fits.
        archive.entries[archive.animations[animation]].data = serialize(root);
        // The extra step stands for writing the archive: with three animations the values are
        // 0.25, 0.5 and 0.75, never 1 before the file exists.
        if (progress) progress(static_cast<double>(animation + 1) / static_cast<double>(count + 1));
    }
    // The first write of the whole function: a stop or an unreadable animation before this point
    // leaves the destination untouched.
    stageArchive(destination, archive.entries);
}

}  // namespace

void optimize(const std::filesystem::path& source, const std::filesystem::path& destination,
              const ToolOptions& options, const JobControl* control, const ProgressCallback& progress) {
    if (lowercase(source.extension().string()) == ".lottie") {
        optimizeArchive(source, destination, options, control, progress);
        return;
    }
    optimize(readAnimation(source), destination, options);
}

void pack(const std::filesystem::path& source, const std::filesystem::path& destination) {
    pack(readAnimation(source), source.stem().string(), destination);
}

// Takes `root` by value because each embedded picture in it is replaced by a reference to a file
// of the new archive.
void pack(Json root, std::string_view sourceName, const std::filesystem::path& destination) {
    const std::string id = animationID(sourceName);
    std::vector<zip::Entry> pictures;
    std::set<std::string> taken;
    if (const auto assets = root.find("assets"); assets != root.end() && assets->is_array()) {
        for (std::size_t index = 0; index < assets->size(); ++index) {
            Json& asset = (*assets)[index];
            auto bytes = embeddedPicture(asset);
            if (!bytes) continue;
            // Has to be read before "p" is overwritten below, since the type is known only from
            // the data URI.
            const std::string extension = extensionForDataUri(asset["p"].get_ref<const std::string&>());
            const auto assetId = asset.find("id");
            const std::optional<std::string_view> assetName =
                assetId != asset.end() && assetId->is_string()
                    ? std::optional<std::string_view>(assetId->get_ref<const std::string&>())
                    : std::nullopt;
            // Two assets whose ids clean up alike get names of their own.
            const std::string name =
                unusedName(safeFileName(assetName, "image_" + std::to_string(index)) + "." + extension, taken);
            // Ids "a/b" and "a:b" both clean up to "a_b", so as PNG pictures they are stored as
            // "a_b.png" and "a_b_2.png".
            taken.insert(name);
            pictures.push_back({"images/" + name, std::move(*bytes), false});
            asset["u"] = "/images/";
            asset["p"] = name;
            asset["e"] = 0;
        }
    }
    std::vector<zip::Entry> entries;
    entries.push_back({std::string(manifestName), serialize(manifestFor(id)), false});
    entries.push_back({"animations", {}, true});
    // Serialized only after the loop, so the text carries the file references and not the embedded
    // data.
    entries.push_back({"animations/" + id + ".json", serialize(root), false});
    if (!pictures.empty()) {
        entries.push_back({"images", {}, true});
        std::move(pictures.begin(), pictures.end(), std::back_inserter(entries));
    }
    stageArchive(destination, entries);
}

std::vector<std::filesystem::path> unpack(const std::filesystem::path& source, const std::filesystem::path& outputFolder,
                                          std::string_view base, OutputPlanner& planner, const JobControl* control,
                                          const ProgressCallback& progress) {
    DotLottie archive = openDotLottie(source);
    const std::size_t count = archive.animations.size();
    std::vector<std::filesystem::path> outputs;
    for (std::size_t animation = 0; animation < count; ++animation) {
        checkpoint(control);
        // Animations are read and written one at a time, so a damaged one shows up only after
        // those before it were written.
        Json root = readArchivedAnimation(archive, animation);
        inlinePictures(root, archive);
        std::string name(base);
        // A single animation takes the plain base name; the stem is added only where several files
        // need telling apart.
        if (count > 1) name += " \u2013 " + std::string(stem(archive.animationName(animation)));
        const auto output = planner.reserveFile(outputFolder, name, "json");
        // Recorded for the job, so that an animation further on that fails takes this one away.
        Staging::writeBytes(output, serialize(root));
        outputs.push_back(planner.finalPath(output));
        // Nothing is left to do after the last file, so this reaches 1. The count is at least 1
        // because openDotLottie() refuses an archive without animations.
        if (progress) progress(static_cast<double>(animation + 1) / static_cast<double>(count));
    }
    return outputs;
}

}  // namespace quarrix::LottieOps
