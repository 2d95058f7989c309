// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32libraries.hpp"
#include "d2ddevice.hpp"
#include "drawdevice.hpp"
#include "../init.hpp"

#include "../../../text/utf.hpp"

#include <vector>

namespace VSTGUI {
namespace Platform {

namespace {

// The font files beside the module, handed to DirectWrite as one collection. Only the
// collection key's owner (this file) creates collections with it, so the key is ignored.
class FileEnumerator : public IDWriteFontFileEnumerator {
public:
  // Keeps its own copy of the paths but only borrows `factory`, without adding a reference to it.
  FileEnumerator(IDWriteFactory *factory, const std::vector<std::wstring> &paths)
    : factory(factory), paths(paths)
  {
  }
  virtual ~FileEnumerator() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
  {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWriteFontFileEnumerator)) {
      *object = static_cast<IDWriteFontFileEnumerator *>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1 for whoever created the object, and the last `Release` deletes it.
  // `Release` returns the value it got from the decrement, since no member may be read after the
  // deletion.
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references)); }
  ULONG STDMETHODCALLTYPE Release() override
  {
    const LONG left = InterlockedDecrement(&references);
    if (left == 0) delete this;
    return ULONG(left);
  }

  HRESULT STDMETHODCALLTYPE MoveNext(BOOL *hasCurrent) override
  {
    // Drops the file of the last step first, so that a walk past the end leaves no current file.
    // The end shows in `*hasCurrent`, not in the return value, which is S_OK either way.
    current.Reset();
    *hasCurrent = FALSE;
    // A file that cannot be opened is skipped; the others still load.
    while (next < paths.size()) {
      const std::wstring &path = paths[next++];
      if (SUCCEEDED(factory->CreateFontFileReference(path.c_str(), nullptr, &current))) {
        *hasCurrent = TRUE;
        break;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentFontFile(IDWriteFontFile **file) override
  {
    *file = current.Get();
    if (!current) return E_FAIL;
    // The caller receives a reference of its own, which it must release; `current` keeps the other
    // until the next step.
    current->AddRef();
    return S_OK;
  }

private:
  LONG references = 1;
  IDWriteFactory *factory;
  std::vector<std::wstring> paths;
  size_t next = 0;
  ComPtr<IDWriteFontFile> current;
};

// Gives DirectWrite a new enumerator over `paths` whenever it asks for one. It is never deleted
// through its reference count, as it is a member of the static `Libraries`.
class CollectionLoader : public IDWriteFontCollectionLoader {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
  {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWriteFontCollectionLoader)) {
      *object = static_cast<IDWriteFontCollectionLoader *>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A static object: DirectWrite only borrows it between register and unregister.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateEnumeratorFromKey(IDWriteFactory *factory, const void *, UINT32,
                                                    IDWriteFontFileEnumerator **out) override
  {
    *out = new FileEnumerator(factory, paths);
    return S_OK;
  }

  // Filled by `privateFonts` before the loader is registered, because creating the collection
  // reads it.
  std::vector<std::wstring> paths;
};

// The shared factories and fonts, each made on first request. A `tried` flag is set before the
// attempt, so a failure is remembered and later calls return null at once, until
// `releaseLibraries` clears the flags.
struct Libraries {
  bool triedD2D = false, triedDWrite = false, triedWIC = false, triedFonts = false;
  bool comStarted = false;
  ComPtr<ID2D1Factory> d2d;
  ComPtr<IDWriteFactory> dwrite;
  ComPtr<IWICImagingFactory> wic;
  ComPtr<IDWriteFontCollection> fonts;
  CollectionLoader loader;
  bool loaderRegistered = false;
};

Libraries &libraries()
{
  static Libraries l;
  return l;
}

// The faces of the default family, as shipped in the bundle's resources.
constexpr const wchar_t *fontFiles[] = {L"Tinos-Regular.ttf", L"Tinos-Bold.ttf",
                                        L"Tinos-Italic.ttf", L"Tinos-BoldItalic.ttf"};

} // namespace

// The pointer is borrowed: it stays valid until `releaseLibraries`, and callers that keep it
// longer need a reference of their own. The same holds for the other getters here.
ID2D1Factory *d2dFactory()
{
  auto &l = libraries();
  if (!l.triedD2D) {
    l.triedD2D = true;
    D2D1_FACTORY_OPTIONS options = {};
    // A single-threaded factory does no locking, so it and what it makes must be used by one
    // thread at a time.
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory),
                                 &options, reinterpret_cast<void **>(l.d2d.GetAddressOf()))))
      l.d2d.Reset();
  }
  return l.d2d.Get();
}

IDWriteFactory *dwriteFactory()
{
  auto &l = libraries();
  if (!l.triedDWrite) {
    l.triedDWrite = true;
    // An isolated factory: the private collection's loader stays ours alone.
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_ISOLATED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown **>(l.dwrite.GetAddressOf()))))
      l.dwrite.Reset();
  }
  return l.dwrite.Get();
}

IWICImagingFactory *wicFactory()
{
  auto &l = libraries();
  if (!l.triedWIC) {
    l.triedWIC = true;
    auto create = [&] {
      return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(l.wic.ReleaseAndGetAddressOf()));
    };
    HRESULT hr = create();
    // Only this error leads to starting COM and a second try; any other failure is final.
    // `comStarted` records that `releaseLibraries` owes a `CoUninitialize`.
    if (hr == CO_E_NOTINITIALIZED) {
      // A thread without COM (a test, the snapshot tool): start it for as long as we need it.
      l.comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
      hr = create();
    }
    if (FAILED(hr)) l.wic.Reset();
  }
  return l.wic.Get();
}

// Null when there is no factory, no resources folder or none of the font files, and when
// DirectWrite refuses the collection. Files that are missing are left out one by one, so a bundle
// with only the regular face still gives a collection.
IDWriteFontCollection *privateFonts()
{
  auto &l = libraries();
  if (!l.triedFonts) {
    l.triedFonts = true;
    IDWriteFactory *factory = dwriteFactory();
    const std::wstring folder = Utf::toWide(getResourcesFolder());
    if (factory && !folder.empty()) {
      for (auto name : fontFiles) {
        std::wstring path = folder;
        if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
        path += name;
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
          l.loader.paths.push_back(path);
      }
      if (!l.loader.paths.empty() && SUCCEEDED(factory->RegisterFontCollectionLoader(&l.loader))) {
        l.loaderRegistered = true;
        // The interface wants a key with an address and a size; one static byte is enough, as the
        // loader does not look at it.
        static const char key = 0;
        if (FAILED(factory->CreateCustomFontCollection(&l.loader, &key, sizeof key, &l.fonts)))
          l.fonts.Reset();
      }
    }
  }
  return l.fonts.Get();
}

// The order matters: the collection goes before its loader is unregistered, the loader before the
// factory that knows it, and the WIC factory before COM ends. COM is counted per thread, so when
// `comStarted` is set this must run on the thread that made the WIC factory.
void releaseLibraries()
{
  releaseOffscreenCanvases();
  auto &l = libraries();
  l.fonts.Reset();
  if (l.loaderRegistered && l.dwrite) l.dwrite->UnregisterFontCollectionLoader(&l.loader);
  l.loaderRegistered = false;
  // Otherwise a later `privateFonts` would add the same files a second time.
  l.loader.paths.clear();
  l.dwrite.Reset();
  l.d2d.Reset();
  l.wic.Reset();
  if (l.comStarted) CoUninitialize();
  l.comStarted = false;
  // Lets each library be made afresh by the next call that needs it.
  l.triedD2D = l.triedDWrite = l.triedWIC = l.triedFonts = false;
}

} // namespace Platform
} // namespace VSTGUI
