// Making one animation smaller: unused assets, editor-only keys, hidden layers and shapes, and
// rounding. Walks change the tree in place; embedded pictures (long data URIs) are never copied.
#include "convert/documents/lottie/lottie_ops.h"
#include "convert/job/staging.h"

#include "catalog/lottie_error.h"
#include "platform/fs/file_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace quarrix::LottieOps {

namespace {

// A number, or a boolean read as 1 or 0: files saved by other tools write flags either way.
std::optional<double> numeric(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) return value.get<double>();
    return std::nullopt;
}

std::optional<double> numericMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : numeric(*found);
}

// The value truncated toward zero; none when it is not a number or beyond 64 bits.
std::optional<std::int64_t> integerMember(const Json& object, const char* key) {
    const auto value = numericMember(object, key);
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*value));
}

bool readsAsTrue(const Json& object, const char* key) {
    const auto value = numericMember(object, key);
    return value && *value != 0;
}

bool isArrayOfObjects(const Json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

const std::string* textMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

bool isDataUri(const Json& value) {
    return value.is_string() && value.get_ref<const std::string&>().starts_with("data:");
}

void cleanInPlace(Json& value, const CleanRules& rules, bool isRoot);

// A hidden layer stays when another layer of the list is parented to it, when it is a matte
// (its own "td", or a "tt" on the layer after it): removing it would change what is drawn.
void filterLayers(Json& layers) {
    std::set<std::int64_t> parents;
    for (const auto& layer : layers)
        if (const auto parent = integerMember(layer, "parent")) parents.insert(*parent);
    Json kept = Json::array();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        Json& layer = layers[i];
        const auto index = integerMember(layer, "ind");
        const bool isParent = index && parents.contains(*index);
        const auto matte = integerMember(layer, "td");
        const bool isMatte = matte && *matte != 0;
        const bool nextUsesMatte = i + 1 < layers.size() && layers[i + 1].contains("tt");
        if (readsAsTrue(layer, "hd") && !isParent && !isMatte && !nextUsesMatte) continue;
        kept.push_back(std::move(layer));
    }
    layers = std::move(kept);
}

void filterShapes(Json& shapes) {
    Json kept = Json::array();
    for (auto& shape : shapes)
        if (!readsAsTrue(shape, "hd")) kept.push_back(std::move(shape));
    shapes = std::move(kept);
}

void cleanInPlace(Json& value, const CleanRules& rules, bool isRoot) {
    if (value.is_array()) {
        for (auto& element : value) cleanInPlace(element, rules, false);
        return;
    }
    if (!value.is_object()) return;
    if (!rules.keepIndexes) {
        value.erase("mn");
        value.erase("ix");
    }
    if (const auto hidden = numericMember(value, "hd"); hidden && *hidden == 0) value.erase("hd");
    if (rules.stripNames && !isRoot) value.erase("nm");
    for (auto member = value.begin(); member != value.end(); ++member) {
        const std::string& key = member.key();
        Json& child = member.value();
        if (key == "layers" && isArrayOfObjects(child)) {
            filterLayers(child);
        } else if ((key == "shapes" || key == "it") && isArrayOfObjects(child)) {
            filterShapes(child);
        } else if (key == "p" && isDataUri(child)) {
            continue;
        }
        cleanInPlace(child, rules, false);
    }
}

// Whether a member holds colours or easing handles, which keep finePrecision: an animated colour
// ("c" of fills and strokes), gradient stops ("g"), text colours ("fc", "sc" arrays), the value of
// a colour effect (type 2), and the "i"/"o" handles of keyframes (objects of "x" and "y"; path
// tangents under the same keys are arrays of points, and "o" is also a layer's opacity).
bool holdsFineValues(const Json& object, const std::string& key, const Json& child) {
    if (key == "c" || key == "g") return child.is_object();
    if (key == "fc" || key == "sc") return child.is_array();
    if (key == "i" || key == "o") return child.is_object() && child.contains("x") && child.contains("y");
    if (key == "v") return child.is_object() && numericMember(object, "ty") == 2.0;
    return false;
}

void roundInPlace(Json& value, int precision, double scale) {
    switch (value.type()) {
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        if (std::isfinite(number) && number != std::trunc(number)) value = std::round(number * scale) / scale;
        return;
    }
    case Json::value_t::array:
        for (auto& element : value) roundInPlace(element, precision, scale);
        return;
    case Json::value_t::object:
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (precision < finePrecision && holdsFineValues(value, member.key(), member.value()))
                roundInPlace(member.value(), finePrecision, std::pow(10.0, finePrecision));
            else
                roundInPlace(member.value(), precision, scale);
        }
        return;
    default:
        return;
    }
}

}  // namespace

bool hasExpressions(const Json& value) {
    if (value.is_object()) {
        if (textMember(value, "x")) return true;
        for (const auto& member : value)
            if (!member.is_string() && hasExpressions(member)) return true;
    } else if (value.is_array()) {
        for (const auto& element : value)
            if (hasExpressions(element)) return true;
    }
    return false;
}

Json removeUnusedAssets(Json root) {
    if (!root.is_object()) return root;
    const auto assets = root.find("assets");
    if (assets == root.end() || !isArrayOfObjects(*assets) || assets->empty()) return root;

    std::unordered_map<std::string, const Json*> byId;
    for (const auto& asset : *assets)
        if (const auto* id = textMember(asset, "id")) byId.try_emplace(*id, &asset);

    // Precompositions hold layers of their own; follow each id once, so cycles end.
    std::set<std::string> used;
    std::vector<const Json*> pending;
    if (const auto layers = root.find("layers"); layers != root.end() && isArrayOfObjects(*layers))
        pending.push_back(&*layers);
    while (!pending.empty()) {
        const Json* layers = pending.back();
        pending.pop_back();
        for (const auto& layer : *layers) {
            const auto* reference = textMember(layer, "refId");
            if (!reference || !used.insert(*reference).second) continue;
            const auto asset = byId.find(*reference);
            if (asset == byId.end()) continue;
            if (const auto inner = asset->second->find("layers");
                inner != asset->second->end() && isArrayOfObjects(*inner))
                pending.push_back(&*inner);
        }
    }

    Json kept = Json::array();
    for (auto& asset : *assets) {
        const auto id = asset.find("id");
        if (asset.empty() || id == asset.end() || !id->is_string() ||
            used.contains(id->get_ref<const std::string&>()))
            kept.push_back(std::move(asset));
    }
    *assets = std::move(kept);
    return root;
}

Json clean(Json value, const CleanRules& rules) {
    cleanInPlace(value, rules, true);
    return value;
}

Json rounded(Json value, int precision) {
    precision = std::clamp(precision, minimumPrecision, maximumPrecision);
    roundInPlace(value, precision, std::pow(10.0, precision));
    return value;
}

Json optimized(Json root, const ToolOptions& options) {
    const bool isExpressive = hasExpressions(root);
    root.erase("meta");
    root = removeUnusedAssets(std::move(root));
    if (options.lottieCompressImages && !root.empty()) recompressEmbeddedPictures(root);
    root = clean(std::move(root), {options.lottieStripNames && !isExpressive, isExpressive});
    const auto precision = std::clamp<std::int64_t>(options.lottiePrecision, minimumPrecision, maximumPrecision);
    return rounded(std::move(root), static_cast<int>(precision));
}

void optimize(Json root, const std::filesystem::path& destination, const ToolOptions& options) {
    Staging::writeBytes(destination, serialize(optimized(std::move(root), options)));
}

}  // namespace quarrix::LottieOps
