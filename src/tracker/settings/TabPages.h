// The ten pages of the settings screen, in category order.
#pragma once

#include "settings/TabPage.h"

// Audio output: driver, buffer, mixer volume, amplification, resampler, ramping.
class TabPageIO_1 : public TabPage
{
public:
    TabPageIO_1(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;

    // The buffer's length in time and its size in frames, nine characters
    // wide: "11.6ms(512)", " 23.2ms(1.0k)". A rate of 0 or below counts as
    // 11025 Hz.
    static KwString bufferText(kw_int32 frames, kw_int32 mixFrequency);
};

// Mix frequency and the song's frequency table.
class TabPageIO_2 : public TabPage
{
public:
    TabPageIO_2(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};

// Jam channels and the multichannel options.
class TabPageIO_3 : public TabPage
{
public:
    TabPageIO_3(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};

// Pattern editor display.
class TabPageLayout_1 : public TabPage
{
public:
    TabPageLayout_1(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};

// The colours.
class TabPageLayout_2 : public TabPage
{
public:
    TabPageLayout_2(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};

// Font family of the pattern editor.
class TabPageFonts_1 : public TabPage
{
public:
    TabPageFonts_1(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};

// Face of each font family.
class TabPageFonts_2 : public TabPage
{
public:
    TabPageFonts_2(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};

// Edit mode and scrolling style.
class TabPageMisc_1 : public TabPage
{
public:
    TabPageMisc_1(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};

// Pattern editor and sample editor options.
class TabPageMisc_2 : public TabPage
{
public:
    TabPageMisc_2(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};

// Internal browser, splash screen, play-time estimate, scope style.
class TabPageMisc_3 : public TabPage
{
public:
    TabPageMisc_3(kw_int32 id, SectionSettings& parent) : TabPage(id, parent) {}
    void init(KwScreen* screen) override;
    void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) override;
};
