-- An Ardour session of COUNT stereo tracks, each with lumenfold inserted or none, the
-- transport stopped and no plug-in window open: Ardour's CPU time and its threads' wake-ups
-- over SECONDS, once the session has settled.
--   ardourN-lua ardour_idle.lua SESSION_DIR LV2|VST3 COUNT with|without SECONDS

local folder, format, count, with, seconds = arg[1], arg[2], tonumber (arg[3]), arg[4] == "with", tonumber (arg[5])
local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
local ids = { LV2 = "https://quillmar.example/plugins/lumenfold", VST3 = "lumenfold" }

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_device_name ("Silence")

local session = create_session (folder, "idle", 48000)
assert (session, "no session")

for i = 1, count do
	local track = session:new_audio_track (2, 2, nil, 1, "track " .. i, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	if with then
		local processor = ARDOUR.LuaAPI.new_plugin (session, ids[format], types[format], "")
		assert (not processor:isnil (), "lumenfold is not found as " .. format)
		assert (track:add_processor_by_index (processor, 0, nil, true) == 0, "cannot insert lumenfold")
	end
end

local function words (path)
	local file = io.open (path)
	if not file then return {} end
	local text = file:read ("*a")
	file:close ()
	local found = {}
	for word in text:gmatch ("%S+") do found[#found + 1] = word end
	return found
end

local pid = words ("/proc/self/stat")[1]

local function cpu ()
	local fields = words ("/proc/" .. pid .. "/stat")
	return tonumber (fields[14]) + tonumber (fields[15])
end

local function switches ()
	local total = 0
	local listing = io.popen ("cat /proc/" .. pid .. "/task/*/status 2>/dev/null")
	for line in listing:lines () do
		local n = line:match ("ctxt_switches:%s+(%d+)")
		if n then total = total + tonumber (n) end
	end
	listing:close ()
	return total
end

ARDOUR.LuaAPI.usleep (3000000)
local cpu0, switches0 = cpu (), switches ()
ARDOUR.LuaAPI.usleep (seconds * 1000000)
local cpu1, switches1 = cpu (), switches ()
print (string.format ("result %.2f %.0f", 100 * (cpu1 - cpu0) / 100 / seconds, (switches1 - switches0) / seconds))
