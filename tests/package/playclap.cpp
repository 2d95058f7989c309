// SPDX-License-Identifier: GPL-3.0-or-later
// Loads an installed Vantrel.clap as a CLAP host would (its one export, the entry's init, the
// plug-in factory) and plays one note through it:
//   vantrel-playclap FILE
// Prints the file, the plug-in's id and the note's peak; fails when the entry, the factory or
// the instrument is missing, or the note is silent, not finite or differs between channels.
#include <clap/clap.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
  #include <windows.h>

  #include <filesystem>
#else
  #include <dlfcn.h>
#endif

namespace {

constexpr const char *pluginId = "example.mirelo.vantrel";

// Gives back 1, so a caller can report and leave main in one statement; a wrong argument count
// exits with 2 instead.
int fail(const std::string &what)
{
  std::fprintf(stderr, "vantrel-playclap: %s\n", what.c_str());
  return 1;
}

// The module's entry: the library is never closed (the module stays resident anyway).
const clap_plugin_entry_t *loadEntry(const std::string &path, std::string &error)
{
#ifdef _WIN32
  HMODULE library = LoadLibraryW(std::filesystem::u8path(path).wstring().c_str());
  void *symbol =
    library ? reinterpret_cast<void *>(GetProcAddress(library, "clap_entry")) : nullptr;
  if (!library) error = "cannot load " + path;
#else
  // RTLD_NOW resolves every undefined symbol here, so a missing function shows up as a load error
  // and not in the middle of the note.
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void *symbol = library ? dlsym(library, "clap_entry") : nullptr;
  if (!library) {
    // dlerror may return null, and a std::string must not be built from that.
    const char *message = dlerror();
    error = message ? message : "cannot load " + path;
  }
#endif
  // Both failures return null with their own text in error, so the caller need test only the
  // pointer.
  if (library && !symbol) error = path + " exports no clap_entry";
  return static_cast<const clap_plugin_entry_t *>(symbol);
}

// A host that offers no extension and ignores every request: enough to play.
const void *noExtension(const clap_host_t *, const char *) { return nullptr; }
void ignore(const clap_host_t *) {}
clap_host_t makeHost()
{
  clap_host_t h{};
  h.clap_version = CLAP_VERSION;
  h.name = "vantrel-playclap";
  h.vendor = "Vantrel";
  h.url = "";
  h.version = "1";
  h.get_extension = noExtension;
  h.request_restart = ignore;
  h.request_process = ignore;
  h.request_callback = ignore;
  return h;
}
// The plug-in may keep this pointer for as long as it lives, hence an object that outlasts main's
// locals.
const clap_host_t host = makeHost();

// The block's input events: at most the one note.
struct InputEvents {
  std::vector<clap_event_note_t> notes;
  // ctx holds this object's own address, so a copied or moved InputEvents would still read the
  // notes of the original. main makes one and refills its notes in place.
  clap_input_events_t list{this, size, get};
  static uint32_t size(const clap_input_events_t *l)
  {
    return uint32_t(static_cast<const InputEvents *>(l->ctx)->notes.size());
  }
  static const clap_event_header_t *get(const clap_input_events_t *l, uint32_t i)
  {
    const auto &notes = static_cast<const InputEvents *>(l->ctx)->notes;
    return i < notes.size() ? &notes[i].header : nullptr;
  }
};
bool dropEvent(const clap_output_events_t *, const clap_event_header_t *) { return true; }

// The id of -1 means unspecified in CLAP, so the note-off finds its note by port, channel and key,
// which are the same in both events. A time of 0 puts the event on the block's first frame.
clap_event_note_t note(uint16_t type)
{
  clap_event_note_t n{};
  n.header = {sizeof(clap_event_note_t), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  n.note_id = -1;
  n.port_index = 0;
  n.channel = 0;
  n.key = 60;
  n.velocity = 1.0;
  return n;
}

bool hasFeature(const clap_plugin_descriptor_t *d, const char *feature)
{
  // The feature list ends with a null pointer; a null list counts as having no features.
  for (const char *const *f = d->features; f && *f; ++f)
    if (std::strcmp(*f, feature) == 0) return true;
  return false;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-playclap FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  std::string error;
  const clap_plugin_entry_t *entry = loadEntry(path, error);
  if (!entry) return fail(error);
  if (!clap_version_is_compatible(entry->clap_version))
    return fail("the entry's CLAP version is not ours");
  if (!entry->init(path.c_str())) return fail("the entry's init failed");
  int status = 0;
  {
    const auto *factory =
      static_cast<const clap_plugin_factory_t *>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory || factory->get_plugin_count(factory) != 1)
      return fail("no factory with one plug-in");
    const clap_plugin_descriptor_t *d = factory->get_plugin_descriptor(factory, 0);
    if (!d || !d->id || std::strcmp(d->id, pluginId) != 0
        || !hasFeature(d, CLAP_PLUGIN_FEATURE_INSTRUMENT))
      return fail(std::string("the factory's plug-in is not the instrument ") + pluginId);
    const clap_plugin_t *plugin = factory->create_plugin(factory, &host, pluginId);
    if (!plugin || !plugin->init(plugin)) return fail("the plug-in could not be made");
    constexpr int rate = 48000;
    constexpr int block = 512;
    // The smallest and largest block are both 512 frames, so every process call below must pass
    // exactly that many.
    if (!plugin->activate(plugin, rate, block, block) || !plugin->start_processing(plugin))
      return fail("the plug-in did not start");
    std::vector<float> left(block), right(block);
    float *channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{};
    output.data32 = channels;
    output.channel_count = 2;
    InputEvents in;
    const clap_output_events_t out{nullptr, dropEvent};
    // Zeroed fields mean no audio inputs and no transport.
    clap_process_t process{};
    process.frames_count = block;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &in.list;
    process.out_events = &out;
    double peak = 0;
    bool finite = true;
    bool same = true;
    // Whole blocks only: 48000 / 512 gives 93, or 47616 frames. The note-off falls in block 93 / 4
    // = 23, at frame 11776, about 0.245 s.
    for (int b = 0; b < rate / block; ++b) { // one second: a note held for a quarter of it
      in.notes.clear();
      if (b == 0) in.notes.push_back(note(CLAP_EVENT_NOTE_ON));
      if (b == rate / block / 4) in.notes.push_back(note(CLAP_EVENT_NOTE_OFF));
      process.steady_time = int64_t(b) * block;
      if (plugin->process(plugin, &process) == CLAP_PROCESS_ERROR) return fail("a block failed");
      for (int i = 0; i < block; ++i) {
        // Both flags stay false once a sample clears them. The right channel needs no finite test
        // of its own: a NaN or infinity there beside a finite left sample already fails the
        // comparison.
        finite = finite && std::isfinite(left[size_t(i)]);
        same = same && left[size_t(i)] == right[size_t(i)];
        // fmax passes over a NaN, so the peak stays a number even when the output is not.
        peak = std::fmax(peak, std::fabs(double(left[size_t(i)])));
      }
    }
    // Start-up in reverse: CLAP wants processing stopped before deactivate, and the plug-in
    // inactive before destroy.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    // The descriptor comes from the factory, not the plug-in, so its id is still readable after
    // destroy, but only until deinit. A peak of 0 prints -999, as its logarithm would be minus
    // infinity.
    std::printf("%s: %s, note 60 peak %.1f dBFS\n", path.c_str(), d->id,
                peak > 0 ? 20 * std::log10(peak) : -999.0);
    // The threshold of 1e-4 is -80 dBFS. Not finite is reported first, because a NaN also makes
    // the channels compare unequal.
    if (!finite || !same || !(peak > 1e-4)) {
      std::fprintf(stderr, "vantrel-playclap: the note is %s\n",
                   !finite   ? "not finite"
                     : !same ? "not the same on both channels"
                             : "silent");
      status = 1;
    }
  }
  // Comes last, once the plug-in is destroyed and nothing more is read from the factory.
  entry->deinit();
  return status;
}
