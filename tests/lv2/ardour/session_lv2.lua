-- SPDX-License-Identifier: GPL-3.0-or-later
-- Headless Ardour session with the LV2 face of Vantrel on a MIDI track: inserted by its URI,
-- Ardour lists its LV2 presets and loads one (every port then reads as the preset's source
-- says: a port shows the panel's number), it sounds when played, and the loaded preset and a
-- changed port survive saving and reloading.
-- Usage: ardour7-lua session_lv2.lua create|reload <session folder> <preset names file> <source>
--                     <parameter list>
-- The parameter list is what `vantrel-render --list-parameters` prints; an LV2 port's index is
-- its parameter's ID. Saving and reloading are two runs, as for the VST 3 session.
-- The lines both sessions share; ardourtest.sh gives their file.
usage = "session_lv2.lua"
dofile(os.getenv("VANTREL_ARDOUR_SESSION_COMMON"))
local uri = "urn:mirelo:vantrel"
local presetName = "Cymbals - Crash" -- the source file given
local name = "vantrel-lv2"
local gainPort, gainValue = 1, 20.25 -- dB, 14 dB below the preset's

-- The port index of each identifier.
local function portIndices()
  local index = {}
  for line in io.lines(listFile) do
    local id, n = line:match("^([%w]+)\t(%d+)\t")
    if id then index[id] = tonumber(n) end
  end
  return index
end

-- The preset's source, by port: values as the panel shows them, which is what the ports hold
-- (a gain the panel shows as -inf dB is the bottom of the port's range).
local function sourceValues(plugin)
  local index, values = portIndices(), {}
  for line in io.lines(sourceFile) do
    local id, value = line:match("^%s*([%w]+)%s*=%s*(%S+)%s*$")
    if id then
      if not index[id] then fail("no port for " .. id) end
      local number = tonumber(value)
      if value == "-inf" then
        local _, t = plugin:to_insert():plugin(0):get_parameter_descriptor(index[id], ARDOUR.ParameterDescriptor())
        number = t[2].lower
      end
      if number == nil then fail("the source's " .. id .. " is no number: " .. value) end
      values[index[id]] = number
    end
  end
  return values
end

local function vantrelOf(route)
  local i = 0
  while true do
    local proc = route:nth_plugin(i)
    if proc:isnil() then return nil end
    local insert = proc:to_insert()
    if not insert:isnil() and insert:plugin(0):get_info().unique_id == uri then return proc end
    i = i + 1
  end
end


local function plays(label)
  meter:set_meter_type(ARDOUR.MeterType.MeterPeak)
  ARDOUR.LuaAPI.usleep(300000)
  local quiet = peakOver(300)
  check(quiet < -120, label .. ": silent before any note")
  send({0x90, 60, 110})
  local loud = peakOver(600)
  send({0x80, 60, 0})
  print(string.format("%s: peak %.1f dBFS", label, loud))
  check(isFinite(loud) and loud > -60 and loud < 40, label .. ": sounds, within reason")
end

if mode == "create" then
  check(create_session(folder, name, 48000) ~= nil, "session created with the dummy backend")
  local tracks = Session:new_midi_track(
    ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    false, ARDOUR.PluginInfo(), nil, nil, 1, "Vantrel", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true, false)
  check(tracks:size() == 1, "MIDI track added")
  local track = tracks:front()

  local plugin = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
  check(not plugin:isnil(), "Vantrel found as an LV2 plug-in by its URI")
  check(track:add_processor_by_index(plugin, 0, nil, true) == 0, "Vantrel inserted on the track")
  insert = plugin:to_insert()
  check(insert:plugin(0):get_info().creator == "Mirelo", "author is Mirelo")
  local p, controls = insert:plugin(0), 0
  for i = 0, p:parameter_count() - 1 do
    if p:parameter_is_control(i) and p:parameter_is_input(i) then controls = controls + 1 end
  end
  check(controls == 449, "449 control ports")

  checkFactoryPresetsListed(namesFile, function(info)
    return info.unique_id == uri and info.type == ARDOUR.PluginType.LV2
  end)

  local defaults = {}
  for i = 0, 448 do defaults[i] = ARDOUR.LuaAPI.get_processor_param(plugin, i, true) end
  local record = insert:plugin(0):preset_by_label(presetName)
  check(record ~= nil, "preset '" .. presetName .. "' found by its name")
  check(insert:plugin(0):load_preset(record), "preset loaded")
  ARDOUR.LuaAPI.usleep(100000)
  local wanted, mismatches = sourceValues(plugin), 0
  for i = 0, 448 do
    local expected = wanted[i] or defaults[i]
    local value = ARDOUR.LuaAPI.get_processor_param(plugin, i, true)
    if math.abs(value - expected) > 1e-5 * math.max(1, math.abs(expected)) then
      print(string.format("  port %d reads %.9g, the preset says %.9g", i, value, expected))
      mismatches = mismatches + 1
    end
  end
  check(mismatches == 0, "every port reads as the preset says")

  meter = track:peak_meter()
  plays("after the preset")

  check(ARDOUR.LuaAPI.set_processor_param(plugin, gainPort, gainValue), "gain changed")
  ARDOUR.LuaAPI.usleep(200000)
  check(Session:save_state("", false, false, false, false, false) == 0, "session saved")
else
  check(load_session(folder, name) ~= nil, "session reloaded")
  local route = Session:route_by_name("Vantrel")
  check(not route:isnil(), "track found after reload")
  local plugin = vantrelOf(route)
  check(plugin ~= nil, "Vantrel present after reload")
  local value = ARDOUR.LuaAPI.get_processor_param(plugin, gainPort, true)
  print(string.format("gain after reload: %.6f dB", value))
  check(math.abs(value - gainValue) < 1e-5, "changed gain restored")
  local index = portIndices()
  local octave = ARDOUR.LuaAPI.get_processor_param(plugin, index.octave, true)
  check(octave == sourceValues(plugin)[index.octave], "the preset's octave restored")

  insert = plugin:to_insert()
  meter = route:peak_meter()
  plays("after reload")
end
print("PASS")
io.stdout:flush()
