// JUCE's PNG and JPEG formats on Windows, decoded by the Windows Imaging Component.
//
// Debian's JUCE is built against the system's libpng and libjpeg, which have no mingw-w64 build,
// so this file takes the place of JUCE's two loaders in the Windows build of juce_graphics
// (cmake/JuceLibrary.cmake compiles the module with it), included by juce_graphics.cpp where
// JUCE's JPEG loader would be. Only decoding is needed here: writing answers false.
#include <wincodec.h>

namespace juce
{
namespace
{
// Larger images are refused rather than allocated: the program shows small logos and banners.
constexpr UINT maximumImageSide = 16384;

/** COM for the calling thread while decoding; a thread whose COM is already set up keeps it. */
class ComForThisThread
{
public:
    ComForThisThread() : result (CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComForThisThread() { if (SUCCEEDED (result)) CoUninitialize(); }

    bool isUsable() const { return SUCCEEDED (result) || result == RPC_E_CHANGED_MODE; }

private:
    HRESULT result;
};

bool streamStartsWith (InputStream& in, std::initializer_list<uint8> signature)
{
    for (const auto expected : signature)
    {
        uint8 byte = 0;

        if (in.read (&byte, 1) != 1 || byte != expected)
            return false;
    }

    return true;
}

/** Decodes the whole stream when it holds an image of the given container format; otherwise an
    invalid image. Images without alpha come back as Image::RGB, others as premultiplied ARGB. */
Image decodeWithWic (InputStream& in, const GUID& containerFormat, bool keepAlpha)
{
    MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);

    if (bytes.getSize() == 0 || bytes.getSize() > (size_t) std::numeric_limits<DWORD>::max())
        return {};

    const ComForThisThread com;
    ComSmartPtr<IWICImagingFactory> factory;

    if (! com.isUsable() || FAILED (factory.CoCreateInstance (CLSID_WICImagingFactory)))
        return {};

    ComSmartPtr<IWICStream> stream;
    ComSmartPtr<IWICBitmapDecoder> decoder;
    ComSmartPtr<IWICBitmapFrameDecode> frame;
    ComSmartPtr<IWICFormatConverter> converter;
    GUID foundFormat {};
    UINT width = 0, height = 0;

    if (FAILED (factory->CreateStream (stream.resetAndGetPointerAddress()))
        || FAILED (stream->InitializeFromMemory (static_cast<BYTE*> (bytes.getData()), (DWORD) bytes.getSize()))
        || FAILED (factory->CreateDecoderFromStream (stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                     decoder.resetAndGetPointerAddress()))
        || FAILED (decoder->GetContainerFormat (&foundFormat))
        || ! IsEqualGUID (foundFormat, containerFormat)
        || FAILED (decoder->GetFrame (0, frame.resetAndGetPointerAddress()))
        || FAILED (frame->GetSize (&width, &height))
        || width == 0 || height == 0 || width > maximumImageSide || height > maximumImageSide
        || FAILED (factory->CreateFormatConverter (converter.resetAndGetPointerAddress())))
        return {};

    const auto& pixelFormat = keepAlpha ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat24bppBGR;

    if (FAILED (converter->Initialize (frame, pixelFormat, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom)))
        return {};

    // JUCE's ARGB pixels are premultiplied BGRA in memory on Windows, its RGB pixels BGR.
    Image image (keepAlpha ? Image::ARGB : Image::RGB, (int) width, (int) height, false);
    const Image::BitmapData pixels (image, Image::BitmapData::writeOnly);

    if (pixels.pixelStride != (keepAlpha ? 4 : 3)
        || FAILED (converter->CopyPixels (nullptr, (UINT) pixels.lineStride,
                                          (UINT) pixels.lineStride * height, pixels.data)))
        return {};

    return image;
}
} // namespace

//==============================================================================
PNGImageFormat::PNGImageFormat() {}
PNGImageFormat::~PNGImageFormat() {}

String PNGImageFormat::getFormatName() { return "PNG"; }
bool PNGImageFormat::usesFileExtension (const File& f) { return f.hasFileExtension ("png"); }

bool PNGImageFormat::canUnderstand (InputStream& in)
{
    return streamStartsWith (in, { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a });
}

Image PNGImageFormat::decodeImage (InputStream& in)
{
    return decodeWithWic (in, GUID_ContainerFormatPng, true);
}

bool PNGImageFormat::writeImageToStream (const Image&, OutputStream&) { return false; }

//==============================================================================
JPEGImageFormat::JPEGImageFormat() : quality (-1.0f) {}
JPEGImageFormat::~JPEGImageFormat() {}

void JPEGImageFormat::setQuality (float newQuality) { quality = newQuality; }

String JPEGImageFormat::getFormatName() { return "JPEG"; }
bool JPEGImageFormat::usesFileExtension (const File& f) { return f.hasFileExtension ("jpeg;jpg"); }

bool JPEGImageFormat::canUnderstand (InputStream& in)
{
    return streamStartsWith (in, { 0xff, 0xd8, 0xff });
}

Image JPEGImageFormat::decodeImage (InputStream& in)
{
    return decodeWithWic (in, GUID_ContainerFormatJpeg, false);
}

bool JPEGImageFormat::writeImageToStream (const Image&, OutputStream&) { return false; }
} // namespace juce
