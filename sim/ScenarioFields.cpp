#include "ScenarioFields.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <unordered_set>

#include "HostTree.h"

namespace sim {

using nlohmann::json;

namespace {

const json kNull;

int hexDigit(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// A place's part for a member named `key`: a word as it is, any other name (and a word longer
// than a quoted name may be) quoted, and so cut.
std::string memberPlace(const std::string& key) {
    const bool word = !key.empty() && key.size() <= kLongestQuotedName &&
                      std::all_of(key.begin(), key.end(), [](char c) {
                          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                      });
    return word ? ": " + key : " " + quoted(key);
}

// Walks a JSON text's events (nlohmann::json::sax_parse), keeping the keys of every open object;
// throws at the first key an object names twice.
class DuplicateKeyFinder {
  public:
    explicit DuplicateKeyFinder(std::string file) : myFile(std::move(file)) {}

    bool null() { return element(); }
    bool boolean(bool) { return element(); }
    bool number_integer(json::number_integer_t value) {
        // A zero with a sign: the reader takes a whole number without one as unsigned.
        if (inSettingValue() && value == 0) {
            myWrittenNumbers[{myLevels[1].elements, myLevels[3].key}] = "-0";
        }
        return element();
    }
    bool number_unsigned(json::number_unsigned_t) { return element(); }
    bool number_float(json::number_float_t value, const std::string& written) {
        if (inSettingValue() && json(value).dump() != written) {
            myWrittenNumbers[{myLevels[1].elements, myLevels[3].key}] = cutToken(written);
        }
        return element();
    }
    bool string(std::string&) { return element(); }
    bool binary(json::binary_t&) { return element(); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;  // the reader reports it
    }

    bool key(std::string& key) {
        Level& object = myLevels.back();
        if (!object.keys.insert(key).second) {
            const std::string place = this->place();
            throw ScenarioError(myFile + (place.empty() ? "" : ": " + place) + ": " +
                                sim::quoted(key) + ": named twice");
        }
        object.key = key;
        return true;
    }

    WrittenNumbers& writtenNumbers() { return myWrittenNumbers; }

  private:
    // An open object (its keys so far, the last one) or array (its elements so far).
    struct Level {
        bool isObject;
        std::unordered_set<std::string> keys;
        std::string key;
        size_t elements = 0;
    };

    bool element() {
        if (!myLevels.empty() && !myLevels.back().isObject) {
            ++myLevels.back().elements;
        }
        return true;
    }
    bool open(bool isObject) {
        element();
        myLevels.push_back(Level{isObject, {}, "", 0});
        return true;
    }
    bool close() {
        myLevels.pop_back();
        return true;
    }

    // The place of the innermost open object: its members' names from the root, an array's
    // element by its index, the root's "steps" elements as "step <number>". A place of more than
    // kLongestPlace bytes keeps its first and its last parts, the levels between left out.
    std::string place() const {
        std::vector<std::string> parts;
        for (size_t i = 0; i + 1 < myLevels.size(); ++i) {
            const Level& level = myLevels[i];
            const size_t index = level.elements - 1;
            if (i == 1 && myLevels[0].key == "steps" && !level.isObject) {
                parts.assign({"step " + std::to_string(index + 1)});
            } else {
                parts.push_back(level.isObject ? memberPlace(level.key)
                                               : "[" + std::to_string(index) + "]");
            }
        }
        return withoutLeadingSeparator(joinedPlace(parts));
    }

    // `text` without the ": " or " " that leads a member's part of a place.
    static std::string withoutLeadingSeparator(const std::string& text) {
        const size_t separator = text.rfind(": ", 0) == 0 ? 2 : text.rfind(' ', 0) == 0 ? 1 : 0;
        return text.substr(separator);
    }

    // `parts` joined; when longer than kLongestPlace, its first parts and its last ones of at
    // most half of that each (one at least), the count of those left out between them.
    static std::string joinedPlace(const std::vector<std::string>& parts) {
        std::string whole;
        for (const std::string& part : parts) {
            whole += part;
        }
        if (whole.size() <= kLongestPlace) {
            return whole;
        }
        std::string head;
        size_t first = 0;
        while (first < parts.size() &&
               (first == 0 || head.size() + parts[first].size() <= kLongestPlace / 2)) {
            head += parts[first++];
        }
        std::string tail;
        size_t last = parts.size();
        while (last > first && (last == parts.size() ||
                                tail.size() + parts[last - 1].size() <= kLongestPlace / 2)) {
            tail.insert(0, parts[--last]);
        }
        const size_t left = last - first;
        if (left == 0) {
            return whole;  // its parts, each cut as a name is, are all there is
        }
        return head + " ... (" + std::to_string(left) + (left == 1 ? " level" : " levels") +
               " left out) ... " + withoutLeadingSeparator(tail);
    }

    static constexpr size_t kLongestPlace = 300;

    // Whether the value at hand is the "value" of a setting: root "steps" [step] "set" {name}
    // "value".
    bool inSettingValue() const {
        return myLevels.size() == 5 && myLevels[0].key == "steps" && !myLevels[1].isObject &&
               myLevels[2].isObject && myLevels[2].key == "set" && myLevels[3].isObject &&
               myLevels[4].isObject && myLevels[4].key == "value";
    }

    std::string myFile;
    std::vector<Level> myLevels;
    WrittenNumbers myWrittenNumbers;
};

// Walks `text` (a stream or a string) with a DuplicateKeyFinder; its WrittenNumbers.
template <typename Text>
WrittenNumbers findDuplicateKeys(Text& text, const std::string& file) {
    DuplicateKeyFinder finder(file);
    json::sax_parse(text, &finder);
    return std::move(finder.writtenNumbers());
}

}  // namespace

WrittenNumbers refuseDuplicateKeys(std::istream& text, const std::string& file) {
    return findDuplicateKeys(text, file);
}

WrittenNumbers refuseDuplicateKeys(const std::string& text, const std::string& file) {
    return findDuplicateKeys(text, file);
}

namespace {

// Doubles hold every whole number up to this one.
constexpr double kWholeDoubles = 9007199254740992.0;  // 2^53

// The whole number `value` holds, written without a fraction (3) or with one of zero (3.0, 3e0,
// up to 2^53); false for anything else.
bool wholeValue(const json& value, int64_t* result) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return false;
        }
        *result = value.get<int64_t>();
        return true;
    }
    const double real = value.is_number_float() ? value.get<double>() : std::nan("");
    if (!(std::fabs(real) <= kWholeDoubles) || std::floor(real) != real) {
        return false;
    }
    *result = static_cast<int64_t>(real);
    return true;
}

}  // namespace

bool wholeNumber(const json& value, uint64_t max, uint64_t* result) {
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > max) {
            return false;
        }
        *result = number;
        return true;
    }
    int64_t number = 0;
    if (!wholeValue(value, &number) || number < 0 || static_cast<uint64_t>(number) > max) {
        return false;
    }
    *result = static_cast<uint64_t>(number);
    return true;
}

JsonFields::JsonFields(const json& object, std::string file, std::string place)
    : myObject(object), myFile(std::move(file)), myPlace(std::move(place)) {
    if (!object.is_object()) {
        fail("", "must be a JSON object");
    }
}

void JsonFields::allowOnly(std::initializer_list<const char*> known) const {
    for (const auto& member : myObject.items()) {
        const bool found = std::any_of(known.begin(), known.end(),
                                       [&member](const char* key) { return member.key() == key; });
        if (!found) {
            fail(member.key(), "unknown key");
        }
    }
}

bool JsonFields::has(const char* key) const {
    return myObject.contains(key);
}

const json& JsonFields::at(const char* key) const {
    auto found = myObject.find(key);
    return found != myObject.end() ? *found : kNull;
}

std::string JsonFields::text(const char* key, const std::string& fallback) const {
    if (!has(key)) {
        return fallback;
    }
    if (!at(key).is_string()) {
        fail(key, "must be a string");
    }
    return at(key).get<std::string>();
}

bool JsonFields::flag(const char* key, bool fallback) const {
    if (!has(key)) {
        return fallback;
    }
    if (!at(key).is_boolean()) {
        fail(key, "must be true or false");
    }
    return at(key).get<bool>();
}

uint64_t JsonFields::whole(const char* key, uint64_t max, uint64_t fallback) const {
    if (!has(key)) {
        return fallback;
    }
    uint64_t number = 0;
    if (!wholeNumber(at(key), max, &number)) {
        fail(key, "must be a whole number from 0 to " + std::to_string(max));
    }
    return number;
}

int64_t JsonFields::signedWhole(const char* key, int64_t min, int64_t max, int64_t fallback) const {
    if (!has(key)) {
        return fallback;
    }
    int64_t number = 0;
    if (!wholeValue(at(key), &number) || number < min || number > max) {
        fail(key,
             "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return number;
}

double JsonFields::number(const char* key, double min, double max, double fallback) const {
    if (!has(key)) {
        return fallback;
    }
    const json& value = at(key);
    const double number = value.is_number() ? value.get<double>() : std::nan("");
    if (!std::isfinite(number) || number < min || number > max) {
        std::ostringstream range;
        range << "must be a finite number from " << min << " to " << max;
        fail(key, range.str());
    }
    return number;
}

double JsonFields::anyDouble(const char* key) const {
    const json& value = at(key);
    if (value.is_number()) {
        return value.get<double>();
    }
    double named = 0.0;
    if (value.is_string() && host::doubleFromName(value.get_ref<const std::string&>(), &named)) {
        return named;
    }
    fail(key, "must be a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
}

std::vector<uint8_t> JsonFields::hexBytes(const char* key) const {
    const std::string digits = text(key);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = hexDigit(digits[i]);
        const int low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    if (bytes.size() * 2 != digits.size()) {
        fail(key, "must be pairs of hexadecimal digits");
    }
    return bytes;
}

JsonFields JsonFields::object(const char* key, const std::string& place) const {
    return JsonFields(at(key), myFile,
                      place.empty() ? myPlace + (myPlace.empty() ? "" : ": ") + key : place);
}

std::string jsonReaderError(const std::string& file, const std::exception& error) {
    std::string message = error.what();
    // The reader quotes the token it stopped at: "...; last read: '<token>'; expected ..." or
    // "... parsing '<token>'".
    for (const char* marker : {"last read: '", "parsing '"}) {
        const size_t at = message.find(marker);
        if (at == std::string::npos) {
            continue;
        }
        const size_t start = at + std::string(marker).size();
        size_t end = message.find("'; expected", start);
        end = end != std::string::npos ? end : message.rfind('\'');
        if (end != std::string::npos && end >= start) {
            message = message.substr(0, start - 1) + quoted(message.substr(start, end - start)) +
                      message.substr(end + 1);
        }
        break;
    }
    return file + ": invalid JSON: " + message;
}

void JsonFields::fail(const std::string& key, const std::string& problem) const {
    std::string message = myFile;
    if (!myPlace.empty()) {
        message += ": " + myPlace;
    }
    if (!key.empty()) {
        message += ": " + quoted(key);
    }
    throw ScenarioError(message + ": " + problem);
}

}  // namespace sim
