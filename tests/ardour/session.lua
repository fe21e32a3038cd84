-- Drives Ardour headless for the round-trip test: "create" records a couple of seconds of the
-- dummy backend's noise on a stereo track, inserts lumenfold, sets the values given as
-- NAME=VALUE and saves; "reopen" loads the session again. Both print every parameter of the
-- plug-in as "value NAME VALUE", as Ardour shows it, and save.
--   ardour7-lua session.lua create|reopen SESSION_DIR FORMAT(LV2|VST3) [NAME=VALUE ...]

local mode, folder, format = arg[1], arg[2], arg[3]
local name = "lumenfold-round-trip"
local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
local ids = { LV2 = "https://quillmar.example/plugins/lumenfold", VST3 = "lumenfold" }

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_device_name ("Uniform White Noise")

local function labelled_parameters (processor)
	local plugin = processor:to_insert ():plugin (0)
	local found = {}
	for i = 0, plugin:parameter_count () - 1 do
		local port, ok = plugin:nth_parameter (i, true)
		if ok and plugin:parameter_is_control (port) and plugin:parameter_is_input (port) then
			local _, d = plugin:get_parameter_descriptor (port, ARDOUR.ParameterDescriptor ())
			found[#found + 1] = { which = i, label = d[2].label }
		end
	end
	return found
end

local function print_values (processor)
	for _, p in ipairs (labelled_parameters (processor)) do
		print (string.format ("value %s %.4f", p.label, ARDOUR.LuaAPI.get_processor_param (processor, p.which, true)))
	end
end

local session, track
if mode == "create" then
	session = create_session (folder, name, 48000)
	assert (session, "no session")
	track = session:new_audio_track (2, 2, nil, 1, "noise", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	session:maybe_enable_record (false)
	session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (2000000)
	session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (1000000)
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)

	-- Three more seconds, for the echoes and the reverb after the noise.
	local range = session:locations ():session_range_location ()
	range:set_end (Temporal.timepos_t (range:_end ():samples () + 3 * 48000), false)

	local processor = ARDOUR.LuaAPI.new_plugin (session, ids[format], types[format], "")
	assert (not processor:isnil (), "lumenfold is not found as " .. format)
	assert (track:add_processor_by_index (processor, 0, nil, true) == 0, "cannot insert lumenfold")

	for i = 4, #arg do
		local label, value = string.match (arg[i], "^(.+)=(.+)$")
		local set = false
		for _, p in ipairs (labelled_parameters (processor)) do
			if p.label == label then
				set = ARDOUR.LuaAPI.set_processor_param (processor, p.which, tonumber (value))
			end
		end
		assert (set, "cannot set " .. label)
	end
	ARDOUR.LuaAPI.usleep (200000)
else
	session = load_session (folder, name)
	assert (session, "cannot load the session")
	for route in session:get_routes ():iter () do
		if route:name () == "noise" then track = route:to_track () end
	end
end

print (string.format ("range %d %d", session:current_start_sample (), session:current_end_sample ()))
print_values (track:nth_plugin (0))
session:save_state ("", false, false, false, false, false)
close_session ()
