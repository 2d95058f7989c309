-- SPDX-License-Identifier: GPL-3.0-or-later
-- What the two headless Ardour sessions (tests/host/ardour/session.lua for the VST 3 face,
-- tests/lv2/ardour/session_lv2.lua for the LV2 face) share, run by each with dofile before its
-- own lines: the arguments, the checks, the dummy engine, the track's meter and the MIDI a
-- session sends. Globals, so that both scripts see them: `usage` is set by the script first,
-- `meter` and `insert` once the track is made.
mode, folder, namesFile, sourceFile, listFile = arg[1], arg[2], arg[3], arg[4], arg[5]
if (mode ~= "create" and mode ~= "reload") or not folder or not sourceFile or not listFile then
  print("usage: " .. usage .. " create|reload <session folder> <preset names file> <source> <parameter list>")
  os.exit(2)
end

function fail(message)
  print("FAIL: " .. message)
  io.stdout:flush()
  os.exit(1)
end

function check(condition, message)
  if not condition then fail(message) end
  print("ok: " .. message)
  io.stdout:flush()
end

function isFinite(x) return x == x and x ~= math.huge and x ~= -math.huge end

AudioEngine:set_backend("None (Dummy)", "", "")

meter, insert = nil, nil
function peakOver(milliseconds)
  local streams = meter:input_streams()
  local first, count = streams:n_midi(), streams:n_audio()
  if count ~= 2 then fail("the track meters " .. count .. " audio channels") end
  local peak = -math.huge
  for _ = 1, milliseconds // 20 do
    ARDOUR.LuaAPI.usleep(20000)
    for channel = first, first + count - 1 do
      local level = meter:meter_level(channel, ARDOUR.MeterType.MeterPeak)
      if level ~= level or level == math.huge then fail("meter reads " .. tostring(level)) end
      if level > peak then peak = level end
    end
  end
  return peak
end

local parser = ARDOUR.RawMidiParser()
function send(bytes)
  for _, b in ipairs(bytes) do
    if parser:process_byte(b) then
      insert:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
    end
  end
end

-- Every factory preset named in `namesFile`, and no other, in Ardour's list for the plug-in
-- whose scan entry `isOurs` picks.
function checkFactoryPresetsListed(namesFile, isOurs)
  local expectedNames = {}
  for name in io.lines(namesFile) do expectedNames[name] = true end
  local listed, found = 0, 0
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if isOurs(info) then
      for preset in info:get_presets(false):iter() do
        listed = listed + 1
        if expectedNames[preset.label] and preset.valid then found = found + 1 end
      end
    end
  end
  local total = 0
  for _ in pairs(expectedNames) do total = total + 1 end
  print(string.format("presets listed: %d, factory presets: %d", listed, total))
  check(total >= 16 and found == total and listed == total, "Ardour lists every factory preset")
end
