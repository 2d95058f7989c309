-- SPDX-License-Identifier: GPL-3.0-or-later
-- Headless Ardour session with Vantrel on a MIDI track: the instrument is found from the scan
-- cache, its parameters carry the panel's names and the steps of whole numbers, Ardour lists
-- its factory presets from the user's VST 3 preset folder and loads one (the parameters then
-- read as the preset's source says), it sounds when played, and the loaded preset and a
-- changed parameter survive saving and reloading.
-- Usage: ardour7-lua session.lua create|reload <session folder> <preset names file> <source>
--                     <parameter list>
-- The parameter list is what `vantrel-render --list-parameters` prints.
-- Ardour's headless interpreter cannot reopen a session in the process that closed one (it
-- crashes restarting its engine), so saving and reloading are two runs of this script.
-- The lines both sessions share; ardourtest.sh gives their file.
usage = "session.lua"
dofile(os.getenv("VANTREL_ARDOUR_SESSION_COMMON"))
local presetName = "Cymbals - Crash" -- the source file given
local name = "vantrel"
local gainValue = 0.6 -- `gain` as Ardour holds it, an amplitude (-4.4 dB): neither default nor preset

-- Per identifier, the parameter's index (its ID), and the unit and the default as the panel
-- shows them.
local function panelForms()
  local forms = {}
  for line in io.lines(listFile) do
    local id, index, unit, default = line:match("^([%w]+)\t(%d+)\t[^\t]*\t[^\t]*\t([^\t]*)\t(%S+)$")
    if id then forms[id] = {index = tonumber(index), unit = unit, default = tonumber(default)} end
  end
  return forms
end

-- The preset's source gives values as the panel shows them; Ardour shows the host's plain
-- value. The two differ by an integer's display offset, which is where the two defaults differ,
-- or the panel shows decibels of the plain amplitude.
local function sourceValues(plugin)
  local p = plugin:to_insert():plugin(0)
  local forms = panelForms()
  local values = {}
  for line in io.lines(sourceFile) do
    local id, value = line:match("^%s*([%w]+)%s*=%s*(%S+)%s*$")
    if id then
      local shown, form = tonumber(value), forms[id]
      if value == "-inf" then shown = -math.huge end -- a gain shown in dB that is off
      if not form then
        values[id] = shown
      elseif form.unit == "dB" then
        values[id] = 10 ^ (shown / 20)
      else
        local _, t = p:get_parameter_descriptor(form.index, ARDOUR.ParameterDescriptor())
        values[id] = shown - (form.default - t[2].normal)
      end
    end
  end
  return values
end

-- Every parameter against the preset: the source's value, or the default read before loading.
local function checkPresetValues(plugin, defaults)
  local p = plugin:to_insert():plugin(0)
  local wanted = sourceValues(plugin)
  local identifierOf = {}
  for identifier, form in pairs(panelForms()) do identifierOf[form.index] = identifier end
  local listed, mismatches = 0, 0
  for i = 0, p:parameter_count() - 1 do
    local label = identifierOf[i]
    local expected = wanted[label]
    if expected then listed = listed + 1 else expected = defaults[i] end
    local value = ARDOUR.LuaAPI.get_processor_param(plugin, i, true)
    if math.abs(value - expected) > 1e-5 * math.max(1, math.abs(expected)) then
      print(string.format("  %s reads %.9g, the preset says %.9g", label, value, expected))
      mismatches = mismatches + 1
    end
  end
  local count = 0
  for _ in pairs(wanted) do count = count + 1 end
  check(listed == count, "all " .. count .. " settings of the source are parameters")
  check(mismatches == 0, "every parameter reads as the preset says")
end
local function vantrelOf(route)
  local i = 0
  while true do
    local proc = route:nth_plugin(i)
    if proc:isnil() then return nil end
    local insert = proc:to_insert()
    if not insert:isnil() and insert:plugin(0):name() == "Vantrel" then return proc end
    i = i + 1
  end
end


if mode == "create" then
  check(create_session(folder, name, 48000) ~= nil, "session created with the dummy backend")
  local tracks = Session:new_midi_track(
    ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    false, ARDOUR.PluginInfo(), nil, nil, 1, "Vantrel", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true, false)
  check(tracks:size() == 1, "MIDI track added")
  local track = tracks:front()

  local plugin = ARDOUR.LuaAPI.new_plugin(Session, "Vantrel", ARDOUR.PluginType.VST3, "")
  check(not plugin:isnil(), "Vantrel found as a VST3 plug-in")
  check(track:add_processor_by_index(plugin, 0, nil, true) == 0, "Vantrel inserted on the track")
  insert = plugin:to_insert()
  check(insert:plugin(0):get_info().creator == "Mirelo", "vendor is Mirelo")
  check(insert:plugin(0):parameter_count() == 449, "449 parameters")

  -- What Ardour shows of them: the panel's names, switches and whole numbers as such.
  local p = insert:plugin(0)
  local identifierOf, titles, repeated = {}, {}, 0
  for identifier, form in pairs(panelForms()) do identifierOf[form.index] = identifier end
  for i = 0, p:parameter_count() - 1 do
    local title = p:parameter_label(i)
    if titles[title] or title == identifierOf[i] then repeated = repeated + 1 end
    titles[title] = true
  end
  check(repeated == 0, "every title is its own and none is an identifier")
  local shown = {
    {1, "Gain: Output [dB]", "continuous"}, {4, "Tuning: Octave", "integer"},
    {8, "Tuning: A4 [Hz]", "integer"}, {14, "Misc.: Slide Type", "integer"},
    {30, "FDN", "toggled"}, {298, "FDN: Lowpass Cutoff [st.]", "continuous"},
    {303, "FDN: Highpass Cutoff [st.]", "continuous"},
    {49, "FDN Filter: LP Cut Offset 7 [st.]", "continuous"},
  }
  for _, s in ipairs(shown) do
    local _, t = p:get_parameter_descriptor(s[1], ARDOUR.ParameterDescriptor())
    local d = t[2]
    local kind = d.toggled and "toggled" or d.integer_step and "integer" or "continuous"
    check(p:parameter_label(s[1]) == s[2] and d.label == s[2] and kind == s[3],
      string.format("parameter %d reads '%s' (%s)", s[1], s[2], s[3]))
  end

  -- The factory presets, as Ardour lists them for the instrument.
  checkFactoryPresetsListed(namesFile, function(info)
    return info.name == "Vantrel" and info.type == ARDOUR.PluginType.VST3
  end)

  local defaults = {}
  for i = 0, insert:plugin(0):parameter_count() - 1 do
    defaults[i] = ARDOUR.LuaAPI.get_processor_param(plugin, i, true)
  end
  local record = insert:plugin(0):preset_by_label(presetName)
  check(record ~= nil, "preset '" .. presetName .. "' found by its name")
  check(insert:plugin(0):load_preset(record), "preset loaded")
  ARDOUR.LuaAPI.usleep(100000)
  check(insert:plugin(0):last_preset().label == presetName, "Ardour names the loaded preset")
  checkPresetValues(plugin, defaults)

  -- A MIDI track's meter lists its MIDI stream first, then the audio channels, in dBFS.
  meter = track:peak_meter()
  meter:set_meter_type(ARDOUR.MeterType.MeterPeak)
  ARDOUR.LuaAPI.usleep(300000)
  local quiet = peakOver(300)
  print(string.format("peak before any note: %.1f dBFS", quiet))
  check(quiet < -120, "silent before any note")
  send({0x90, 60, 110})
  local loud = peakOver(600)
  send({0x80, 60, 0})
  send({0x90, 72, 80})
  loud = math.max(loud, peakOver(400))
  send({0x80, 72, 0})
  print(string.format("peak while playing: %.1f dBFS", loud))
  check(isFinite(loud) and loud > -60, "non-silent and finite while playing")
  check(loud < 40, "level within reason")

  check(ARDOUR.LuaAPI.set_processor_param(plugin, 1, gainValue), "gain changed")
  ARDOUR.LuaAPI.usleep(200000)
  check(Session:save_state("", false, false, false, false, false) == 0, "session saved")
else
  check(load_session(folder, name) ~= nil, "session reloaded")
  local route = Session:route_by_name("Vantrel")
  check(not route:isnil(), "track found after reload")
  local plugin = vantrelOf(route)
  check(plugin ~= nil, "Vantrel present after reload")
  local value = ARDOUR.LuaAPI.get_processor_param(plugin, 1, true)
  print(string.format("gain after reload: %.6f", value))
  check(math.abs(value - gainValue) < 1e-6, "changed gain restored")
  local octave = ARDOUR.LuaAPI.get_processor_param(plugin, 4, true)
  check(octave == sourceValues(plugin).octave, "the preset's octave restored")

  insert = plugin:to_insert()
  meter = route:peak_meter()
  meter:set_meter_type(ARDOUR.MeterType.MeterPeak)
  ARDOUR.LuaAPI.usleep(300000)
  send({0x90, 64, 110})
  local again = peakOver(500)
  send({0x80, 64, 0})
  print(string.format("peak after reload: %.1f dBFS", again))
  check(isFinite(again) and again > -60, "plays after reload")
end
print("PASS")
io.stdout:flush()
