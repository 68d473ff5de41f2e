// Installed faces on Windows, found with DirectWrite: first the system's own
// font fallback (Windows 8.1 and later, and Wine), then, for the characters
// it leaves, a scan of the installed fonts' character maps. The font list and
// the scan's faces are gathered once per run; a look-up after that costs
// character-map queries only.
#include <dwrite_2.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/wide_text_windows.hpp"
#include "ui/fonts/system_fonts.hpp"

namespace ui {
namespace {

using Microsoft::WRL::ComPtr;

// One installed face that the atlas can read: an outline font in a local file.
struct InstalledFace {
    std::string file;  // UTF-8
    int index = 0;
    ComPtr<IDWriteFontFace> face;
    bool regular = false;  // normal weight, style and width
    bool colour = false;   // colour layers (COLR) or colour bitmaps (CBDT, sbix)

    // Those of `characters` that the face's character map has, asked in one
    // call (one call per character costs a thousand times more under Wine).
    std::vector<ImWchar> having(const std::vector<ImWchar>& characters) const {
        std::vector<UINT32> code_points(characters.begin(), characters.end());
        std::vector<UINT16> glyphs(characters.size(), 0);
        std::vector<ImWchar> has;
        if (FAILED(face->GetGlyphIndices(code_points.data(),
                                         static_cast<UINT32>(code_points.size()), glyphs.data())))
            return has;
        for (std::size_t i = 0; i < characters.size(); ++i)
            if (glyphs[i] != 0) has.push_back(characters[i]);
        return has;
    }
};

constexpr UINT32 table_tag(char a, char b, char c, char d) {
    return DWRITE_MAKE_OPENTYPE_TAG(a, b, c, d);
}

bool has_table(IDWriteFontFace* face, UINT32 tag) {
    const void* data = nullptr;
    UINT32 size = 0;
    void* context = nullptr;
    BOOL exists = FALSE;
    if (FAILED(face->TryGetFontTable(tag, &data, &size, &context, &exists))) return false;
    if (exists) face->ReleaseFontTable(context);
    return exists != FALSE;
}

bool outline_font(DWRITE_FONT_FACE_TYPE type) {
    return type == DWRITE_FONT_FACE_TYPE_TRUETYPE || type == DWRITE_FONT_FACE_TYPE_CFF ||
           type == DWRITE_FONT_FACE_TYPE_TRUETYPE_COLLECTION;
}

// The local file behind a face; empty for a face from memory or the network.
std::wstring local_path(IDWriteFontFace* face) {
    UINT32 count = 0;
    if (FAILED(face->GetFiles(&count, nullptr)) || count != 1) return {};
    ComPtr<IDWriteFontFile> file;
    if (FAILED(face->GetFiles(&count, file.GetAddressOf()))) return {};
    const void* key = nullptr;
    UINT32 key_size = 0;
    ComPtr<IDWriteFontFileLoader> loader;
    ComPtr<IDWriteLocalFontFileLoader> local;
    if (FAILED(file->GetReferenceKey(&key, &key_size)) ||
        FAILED(file->GetLoader(loader.GetAddressOf())) || FAILED(loader.As(&local)))
        return {};
    UINT32 length = 0;
    if (FAILED(local->GetFilePathLengthFromKey(key, key_size, &length)) || length == 0) return {};
    std::wstring path(length + 1, L'\0');
    if (FAILED(local->GetFilePathFromKey(key, key_size, path.data(), length + 1))) return {};
    path.resize(length);
    return path;
}

// The face behind `font` when the atlas can read it: a real (not simulated)
// outline face in a local file.
bool describe(IDWriteFont* font, InstalledFace& out) {
    ComPtr<IDWriteFontFace> face;
    if (font->GetSimulations() != DWRITE_FONT_SIMULATIONS_NONE ||
        FAILED(font->CreateFontFace(face.GetAddressOf())) || !outline_font(face->GetType()))
        return false;
    const std::wstring path = local_path(face.Get());
    if (path.empty()) return false;
    out.file = platform::utf8_from_wide(path);
    out.index = static_cast<int>(face->GetIndex());
    out.face = face;
    out.regular = font->GetWeight() == DWRITE_FONT_WEIGHT_NORMAL &&
                  font->GetStyle() == DWRITE_FONT_STYLE_NORMAL &&
                  font->GetStretch() == DWRITE_FONT_STRETCH_NORMAL;
    out.colour = has_table(face.Get(), table_tag('C', 'O', 'L', 'R')) ||
                 has_table(face.Get(), table_tag('C', 'B', 'D', 'T')) ||
                 has_table(face.Get(), table_tag('s', 'b', 'i', 'x'));
    return true;
}

// The characters asked for, as the UTF-16 text that the fallback reads, with
// the character that starts at each of its positions.
struct WideCharacters {
    std::wstring text;
    std::vector<ImWchar> at;  // per UTF-16 unit; 0 on a low surrogate

    explicit WideCharacters(const std::vector<ImWchar>& characters) {
        for (ImWchar c : characters) {
            const auto code = static_cast<std::uint32_t>(c);
            if (code >= 0x10000) {
                text.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
                text.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
                at.push_back(c);
                at.push_back(0);
            } else {
                text.push_back(static_cast<wchar_t>(code));
                at.push_back(c);
            }
        }
    }
};

// The text as DirectWrite's analysis reads it: one left-to-right paragraph in
// the user's locale, no number substitution. Lives on the caller's stack.
class AnalysisSource final : public IDWriteTextAnalysisSource {
  public:
    AnalysisSource(const std::wstring& text, const wchar_t* locale)
        : text_(text), locale_(locale) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteTextAnalysisSource)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, const WCHAR** text,
                                                UINT32* length) override {
        const bool inside = position < text_.size();
        *text = inside ? text_.data() + position : nullptr;
        *length = inside ? static_cast<UINT32>(text_.size() - position) : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, const WCHAR** text,
                                                    UINT32* length) override {
        const bool inside = position > 0 && position <= text_.size();
        *text = inside ? text_.data() : nullptr;
        *length = inside ? position : 0;
        return S_OK;
    }
    DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override {
        return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    }
    HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* length,
                                            const WCHAR** locale) override {
        *length = static_cast<UINT32>(text_.size()) - std::min<UINT32>(position, text_.size());
        *locale = locale_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNumberSubstitution(
        UINT32 position, UINT32* length, IDWriteNumberSubstitution** substitution) override {
        *length = static_cast<UINT32>(text_.size()) - std::min<UINT32>(position, text_.size());
        *substitution = nullptr;
        return S_OK;
    }

  private:
    const std::wstring& text_;
    const wchar_t* locale_;
};

// DirectWrite's objects and the scan's faces, made on first use and kept for
// the run. All access holds `mutex`.
class InstalledFonts {
  public:
    std::mutex mutex;

    bool available() const { return factory_ != nullptr; }

    // The faces that the system fallback names for the characters, each with
    // the characters it really has; those it has are removed from `left`.
    void from_fallback(std::vector<ImWchar>& left, std::vector<SystemFontFace>& found) {
        if (!fallback_ || left.empty()) return;
        const WideCharacters wide(left);
        AnalysisSource source(wide.text, locale_.c_str());
        const auto total = static_cast<UINT32>(wide.text.size());
        for (UINT32 position = 0; position < total;) {
            UINT32 mapped = 0;
            ComPtr<IDWriteFont> font;
            float scale = 1.f;
            if (FAILED(fallback_->MapCharacters(&source, position, total - position, nullptr, L"",
                                                DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                DWRITE_FONT_STRETCH_NORMAL, &mapped,
                                                font.GetAddressOf(), &scale)) ||
                mapped == 0)
                break;
            InstalledFace face;
            if (font && describe(font.Get(), face)) {
                std::vector<ImWchar> run;
                for (UINT32 i = position; i < position + mapped && i < total; ++i)
                    if (wide.at[i] != 0) run.push_back(wide.at[i]);
                for (ImWchar c : face.having(run)) give(found, face, c, left);
            }
            position += mapped;
        }
    }

    // Faces of the installed fonts for the characters still `left`: faces
    // picked before, then each time the face with the most of them (a
    // regular face, then a colour face, before others that have as many),
    // until no face has any.
    void from_scan(std::vector<ImWchar>& left, std::vector<SystemFontFace>& found) {
        if (left.empty()) return;
        const std::vector<InstalledFace>& faces = scanned_faces();
        // Faces picked before take what they have first: later characters of
        // a script come from the face its first ones came from, without a
        // pass over every face.
        for (std::size_t f : picked_)
            for (ImWchar c : faces[f].having(left)) give(found, faces[f], c, left);
        if (left.empty()) return;
        std::vector<std::vector<ImWchar>> has(faces.size());
        for (std::size_t f = 0; f < faces.size(); ++f) has[f] = faces[f].having(left);
        std::set<ImWchar> remaining(left.begin(), left.end());
        const auto still_left = [&](std::size_t f) {
            return std::count_if(has[f].begin(), has[f].end(),
                                 [&](ImWchar c) { return remaining.count(c) != 0; });
        };
        while (!remaining.empty()) {
            std::size_t best = faces.size();
            std::ptrdiff_t best_count = 0;
            for (std::size_t f = 0; f < faces.size(); ++f) {
                const std::ptrdiff_t n = still_left(f);
                if (n == 0) continue;
                const bool better =
                    n > best_count ||
                    (n == best_count && std::pair(faces[f].regular, faces[f].colour) >
                                            std::pair(faces[best].regular, faces[best].colour));
                if (better) {
                    best = f;
                    best_count = n;
                }
            }
            if (best == faces.size()) return;
            picked_.push_back(best);
            for (ImWchar c : has[best])
                if (remaining.erase(c) != 0) give(found, faces[best], c, left);
        }
    }

    // Builds DirectWrite's system font list (its fallback's first mapping
    // does) and the scan's faces, as the first look-up would.
    void read_font_list() {
        if (fallback_) {
            std::vector<ImWchar> left{ImWchar('A')};
            std::vector<SystemFontFace> found;
            from_fallback(left, found);
        }
        scanned_faces();
    }

    static InstalledFonts& instance() {
        static InstalledFonts fonts;
        return fonts;
    }

  private:
    InstalledFonts() {
        if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                       reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))))
            return;
        // Only Windows 8.1 and later (and Wine) have the fallback; the
        // version that Windows reports to a program says nothing of it.
        ComPtr<IDWriteFactory2> factory2;
        if (SUCCEEDED(factory_.As(&factory2))) factory2->GetSystemFontFallback(&fallback_);
        std::array<wchar_t, LOCALE_NAME_MAX_LENGTH> locale{};
        if (GetUserDefaultLocaleName(locale.data(), static_cast<int>(locale.size())) > 0)
            locale_ = locale.data();
    }

    // The installed fonts' readable faces, each file and face index once (its
    // regular face where it has several names).
    const std::vector<InstalledFace>& scanned_faces() {
        if (scanned_) return faces_;
        scanned_ = true;
        ComPtr<IDWriteFontCollection> collection;
        if (FAILED(factory_->GetSystemFontCollection(collection.GetAddressOf(), FALSE)))
            return faces_;
        std::map<std::pair<std::string, int>, std::size_t> seen;
        for (UINT32 f = 0; f < collection->GetFontFamilyCount(); ++f) {
            ComPtr<IDWriteFontFamily> family;
            if (FAILED(collection->GetFontFamily(f, family.GetAddressOf()))) continue;
            for (UINT32 i = 0; i < family->GetFontCount(); ++i) {
                ComPtr<IDWriteFont> font;
                InstalledFace face;
                if (FAILED(family->GetFont(i, font.GetAddressOf())) || !describe(font.Get(), face))
                    continue;
                const auto [it, added] = seen.try_emplace({face.file, face.index}, faces_.size());
                if (added)
                    faces_.push_back(std::move(face));
                else if (face.regular && !faces_[it->second].regular)
                    faces_[it->second] = std::move(face);
            }
        }
        return faces_;
    }

    static void give(std::vector<SystemFontFace>& found, const InstalledFace& face, ImWchar c,
                     std::vector<ImWchar>& left) {
        auto same = std::find_if(found.begin(), found.end(), [&](const SystemFontFace& f) {
            return f.file == face.file && f.index == face.index;
        });
        if (same == found.end()) same = found.insert(found.end(), {face.file, face.index, {}});
        same->characters.push_back(c);
        std::erase(left, c);
    }

    ComPtr<IDWriteFactory> factory_;
    ComPtr<IDWriteFontFallback> fallback_;
    std::wstring locale_ = L"en-us";
    bool scanned_ = false;
    std::vector<InstalledFace> faces_;
    std::vector<std::size_t> picked_;  // indices into faces_, in the order first picked
};

}  // namespace

std::vector<SystemFontFace> system_fonts_covering(std::span<const ImWchar> characters) {
    std::vector<SystemFontFace> found;
    std::vector<ImWchar> left;
    for (ImWchar c : characters)
        if (c != 0 && std::find(left.begin(), left.end(), c) == left.end()) left.push_back(c);
    if (left.empty()) return found;
    InstalledFonts& fonts = InstalledFonts::instance();
    const std::lock_guard lock(fonts.mutex);
    if (!fonts.available()) return found;
    fonts.from_fallback(left, found);
    fonts.from_scan(left, found);
    return found;
}

void read_system_font_list() {
    InstalledFonts& fonts = InstalledFonts::instance();
    const std::lock_guard lock(fonts.mutex);
    if (fonts.available()) fonts.read_font_list();
}

}  // namespace ui
