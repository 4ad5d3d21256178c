/*
 * Declares a line control that borrows its colour by address, so the caller's KwColor must outlive
 * the control or be replaced through setColor first.
 */
#pragma once

#include "core/KwControl.h"

// A bevelled line two pixels thick ("separator").
class KwSeperator : public KwControl
{
public:
    KwSeperator(kw_int32 id, KwScreen* screen, const KwPoint& location, kw_uint32 length, const KwColor& color,
                bool horizontal);
    // A temporary colour selects this overload and fails to compile; its stored address would
    // dangle after the call.
    KwSeperator(kw_int32, KwScreen*, const KwPoint&, kw_uint32, const KwColor&&, bool) = delete;
    ~KwSeperator() override;

    void paint(KwGraphicsAbstract* graphics) override;

    void setColor(const KwColor& c) { color = &c; }
    void setColor(const KwColor&&) = delete;
    bool isHorizontal() const { return horizontal; }

private:
    bool horizontal;
    const KwColor* color;
};
