// One page of the settings screen: a 160 x 118 transparent container of
// controls that reports every event to the settings section, and an update
// that sets the controls from a settings database. The section owns the
// pages; the page's container belongs to the section's panel.
#pragma once

#include "core/KwEvent.h"
#include "core/KwString.h"
#include "core/KwTypes.h"

class KwButton;
class KwCheckBox;
class KwContainer;
class KwControl;
class KwListBox;
class KwRadioGroup;
class KwSlider;
class KwStaticText;
class KwScreen;
class ModuleEditor;
class SectionSettings;
class TrackerSettingsDatabase;

class TabPage : public EventListenerInterface
{
public:
    enum
    {
        PageWidth = 160,
        PageHeight = 118
    };

    TabPage(kw_int32 id, SectionSettings& parent)
        : screen(nullptr), id(id), parent(parent), container(nullptr), visible(false)
    {
    }
    virtual ~TabPage() {}

    TabPage(const TabPage&) = delete;
    TabPage& operator=(const TabPage&) = delete;

    // The page is the listener of its own controls and hands everything on.
    kw_int32 handleEvent(KwObject* sender, KwEvent* event) override;
    virtual void init(KwScreen* screen) = 0;
    virtual void update(KwScreen* screen, TrackerSettingsDatabase* settings, ModuleEditor& moduleEditor) = 0;

    kw_int32 getID() const { return id; }
    KwContainer* getContainer() const { return container; }
    bool isVisible() const { return visible; }
    void setVisible(bool b) { visible = b; }
    // A control of this page, or null.
    KwControl* getControl(kw_int32 controlId) const;

    // The value of a key as the pages show it: a key missing from the
    // database reads as its built-in default, and a number outside the
    // range that the pages offer is shown at the nearest end of the range.
    static kw_int32 number(TrackerSettingsDatabase* settings, const char* key);
    static KwString text(TrackerSettingsDatabase* settings, const char* key);

protected:
    // The page's container at (0, 0); the section moves it into place.
    void createContainer(KwScreen* screen);

    // Builders; positions are relative to the page. A label has a shadow, a
    // heading a shadow and an underline, a value text neither.
    // A positive maxWidth shortens a longer text to fit.
    KwStaticText* addLabel(kw_int32 controlId, const char* caption, kw_int32 x, kw_int32 y, bool tiny = false,
                           kw_int32 maxWidth = 0);
    KwStaticText* addHeading(const char* caption, kw_int32 x, kw_int32 y);
    KwStaticText* addValueText(kw_int32 controlId, const char* caption, kw_int32 x, kw_int32 y);
    KwCheckBox* addCheckBox(kw_int32 controlId, kw_int32 x, kw_int32 y);
    KwButton* addButton(kw_int32 controlId, const char* caption, kw_int32 x, kw_int32 y, kw_int32 w, kw_int32 h,
                        bool tiny = false);
    // barSize in 1/65536 of the track.
    KwSlider* addSlider(kw_int32 controlId, kw_int32 x, kw_int32 y, kw_int32 length, kw_uint32 maxValue,
                        kw_int32 barSize);
    KwRadioGroup* addRadioGroup(kw_int32 controlId, kw_int32 x, kw_int32 y, kw_int32 w, kw_int32 h,
                                const char* const* items, kw_int32 numItems, bool tiny = false);
    KwListBox* addListBox(kw_int32 controlId, kw_int32 x, kw_int32 y, kw_int32 w, kw_int32 h);
    void addSeparator(kw_int32 x, kw_int32 y, kw_int32 length, bool horizontal = true);

    // Setting controls from values.
    void setChecked(kw_int32 controlId, bool checked);
    void setSliderValue(kw_int32 controlId, kw_int32 value);
    void setChoice(kw_int32 controlId, kw_int32 choice);
    void setText(kw_int32 controlId, const char* text);

    KwScreen* screen;

    kw_int32 id;
    SectionSettings& parent;
    KwContainer* container;
    bool visible;
};
