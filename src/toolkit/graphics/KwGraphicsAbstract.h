// The drawing context handed to every paint: clip rectangle, colour, font,
// and the operations that need no knowledge of the pixel format.
#pragma once

#include "core/KwTypes.h"

class KwFont;

class KwGraphicsAbstract
{
public:
    KwGraphicsAbstract(kw_int32 width, kw_int32 height);
    // The display device deletes its context through this base.
    virtual ~KwGraphicsAbstract() {}

    virtual void validateRect();
    virtual void setFont(KwFont* newFont) { font = newFont; }

    virtual void setPixel(kw_int32 x, kw_int32 y) = 0;
    virtual void setPixel(kw_int32 x, kw_int32 y, const KwColor& color) = 0;
    virtual void fill(KwRect rect) = 0;
    virtual void fill();
    virtual void drawHLine(kw_int32 x1, kw_int32 x2, kw_int32 y) = 0;
    virtual void drawVLine(kw_int32 y1, kw_int32 y2, kw_int32 x) = 0;
    virtual void drawLine(kw_int32 x1, kw_int32 y1, kw_int32 x2, kw_int32 y2);
    virtual void drawAntialiasedLine(kw_int32 x1, kw_int32 y1, kw_int32 x2, kw_int32 y2);
    virtual void blit(const unsigned char* source, const KwPoint& position, const KwSize& size, unsigned int pitch,
                      unsigned int bytesPerPixel, kw_int32 intensity = 256) = 0;
    virtual void drawChar(unsigned char code, kw_int32 x, kw_int32 y, bool underlined = false) = 0;
    virtual void drawString(const char* text, kw_int32 x, kw_int32 y, bool underlined = false);
    virtual void drawStringVertical(const char* text, kw_int32 x, kw_int32 y, bool underlined = false);
    virtual void fillVerticalShaded(KwRect rect, const KwColor& first, const KwColor& second, bool invertShading);
    virtual void fillVerticalShaded(const KwColor& first, const KwColor& second, bool invertShading);

    void setColor(const KwColor& color);
    void setColor(kw_int32 r, kw_int32 g, kw_int32 b) { setColor(KwColor(r, g, b)); }
    void setSafeColor(kw_int32 r, kw_int32 g, kw_int32 b);
    const KwColor& getColor() const { return currentColor; }
    kw_uint16 getColor16() const { return currentColor16; }

    void setRect(const KwRect& rect);
    const KwRect& getRect() const { return requestedRect; }
    const KwRect& getClipRect() const { return clipRect; }
    KwFont* getFont() const { return font; }

    kw_int32 getWidth() const { return width; }
    kw_int32 getHeight() const { return height; }

    static kw_uint16 pack565(const KwColor& c)
    {
        return static_cast<kw_uint16>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    }

    // Writes the colour scaled by (255 - t) / 256, ignoring what lies below.
    static void set_pixel_transp(KwGraphicsAbstract* g, kw_int32 x, kw_int32 y, const KwColor& color, kw_uint8 t);

    // Set by the display device once the context is ready, cleared while a
    // paint pass has it open.
    bool available;

protected:
    void clipLine(kw_int32& x1, kw_int32& y1, kw_int32& x2, kw_int32& y2) const;
    // The area the back-ends write: the clip rectangle within the surface,
    // so that no caller can write outside the frame buffer.
    const KwRect& drawClip() const { return safeClip; }
    bool insideClip(kw_int32 x, kw_int32 y) const
    {
        return x >= safeClip.x1 && x < safeClip.x2 && y >= safeClip.y1 && y < safeClip.y2;
    }

    kw_int32 width;
    kw_int32 height;
    KwColor currentColor;
    kw_uint16 currentColor16;
    KwRect clipRect;
    KwRect requestedRect;
    KwFont* font;

private:
    void updateSafeClip();

    KwRect safeClip;
};

// A context over a pixel buffer that it does not own.
class KwGraphicsFrameBuffer : public KwGraphicsAbstract
{
public:
    KwGraphicsFrameBuffer(kw_int32 width, kw_int32 height, kw_int32 bufferPitch, void* pixels)
        : KwGraphicsAbstract(width, height), pitch(bufferPitch), buffer(static_cast<unsigned char*>(pixels))
    {
    }

    void setBuffer(void* pixels, kw_int32 bufferPitch)
    {
        buffer = static_cast<unsigned char*>(pixels);
        pitch = bufferPitch;
    }
    unsigned char* getBuffer() const { return buffer; }
    kw_int32 getPitch() const { return pitch; }

    // Bytes per row and address of pixel (0, 0); the display device points
    // them at its surface or back buffer each time it opens the context.
    kw_int32 pitch;
    unsigned char* buffer;
};
