// The font panel bridge.
#include "FontPanelMac.h"

#include "colour_notifications.h"

#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCString.h"
#include "platform/scene/font_files.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

using namespace cocos2d;

namespace {

// fontconfig answers from its cache, which may name a file removed since: only a readable file counts.
bool IsReadableFile(const std::string& path) {
    // With the error_code overload, a filesystem failure sets `error` and gives false instead of
    // throwing.
    std::error_code error;
    // The empty test short-circuits before any filesystem call. access then checks read permission
    // for this process.
    return !path.empty() && std::filesystem::is_regular_file(path, error) &&
           ::access(path.c_str(), R_OK) == 0;
}

} // namespace

std::string FontFileForPanelFont(const ui::PanelFont& font) {
    // The PostScript name is tried first, as it names one face exactly.
    std::string file = FontFileForPostScriptName(font.postScriptName);
    // Family and style are used only when the PostScript lookup found nothing.
    if (file.empty() && !font.family.empty()) file = FontFileForName(font.family, font.style);
    // The known-name fallback runs only when the panel gave no family.
    if (file.empty() && font.family.empty() && !font.postScriptName.empty())
        file = FontFileForKnownName(font.postScriptName);
    // Whichever lookup answered, its path must still be a readable file; otherwise the result is
    // "".
    return IsReadableFile(file) ? file : std::string();
}

// This withdraws the bridge from the shared panel, so the panel keeps no pointer to a deleted
// target.
FontPanelMac::~FontPanelMac() { ui::platformPanels().withdrawFontTarget(this); }

void FontPanelMac::initData() { ui::platformPanels().showFontPanel(this); }

void FontPanelMac::changeFont(const ui::PanelFont& font) {
    const std::string file = FontFileForPanelFont(font);
    // A font with no readable file posts nothing, so the text's font stays as it was.
    if (file.empty()) return;
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCString::create(file), kFontNameKey);
    values->setObject(CCFloat::create(font.size), kFontSizeKey);
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationTextFontChanged, values);
}

// Constructing the holder shows the panel with the new bridge as its target, replacing the bridge
// shown before.
MyFontPanelMac::MyFontPanelMac() : m_pPanel(std::make_unique<FontPanelMac>()) { m_pPanel->initData(); }

MyFontPanelMac::~MyFontPanelMac() = default;
