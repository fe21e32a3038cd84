-- Drives Ardour headless for the tests in this folder. "create" records a couple of seconds of
-- the dummy backend's noise on a stereo track, inserts lumenfold and sets the values given as
-- NAME=VALUE; "reopen" loads the session again; "preset" loads it and then the factory preset
-- named by the first NAME=VALUE's value through Ardour's preset list, and waits (up to 5 s) for
-- Ardour to show the values that follow; "automate" loads it and automates the shimmer from 0
-- to 1 at the sample given as step=SAMPLE; "fixed" loads it and plays the shimmer at 0 without
-- automation. Each prints every parameter of the plug-in as "value NAME VALUE", as Ardour shows
-- it, and saves.
--   ardourN-lua session.lua MODE SESSION_DIR FORMAT(LV2|VST3) [NAME=VALUE ...]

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

local function settings ()
	local given = {}
	for i = 4, #arg do
		local label, value = string.match (arg[i], "^(.+)=(.+)$")
		given[#given + 1] = { label = label, value = value }
	end
	return given
end

local function parameter_index (processor, label)
	for _, p in ipairs (labelled_parameters (processor)) do
		if p.label == label then return p.which end
	end
	error ("no parameter " .. label)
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

	for _, s in ipairs (settings ()) do
		assert (ARDOUR.LuaAPI.set_processor_param (processor, parameter_index (processor, s.label), tonumber (s.value)),
		        "cannot set " .. s.label)
	end
	ARDOUR.LuaAPI.usleep (200000)
else
	session = load_session (folder, name)
	assert (session, "cannot load the session")
	for route in session:get_routes ():iter () do
		if route:name () == "noise" then track = route:to_track () end
	end
end

local processor = track:nth_plugin (0)

if mode == "preset" then
	local given = settings ()
	local plugin = processor:to_insert ():plugin (0)
	local preset = plugin:preset_by_label (given[1].value)
	assert (preset, "Ardour lists no preset " .. given[1].value)
	print ("loading preset " .. preset.label)
	io.stdout:flush ()
	assert (plugin:load_preset (preset), "Ardour could not load " .. preset.label)
	print ("loaded")
	io.stdout:flush ()

	-- The plug-in may tell Ardour of the new values just after the load returns.
	for _ = 1, 50 do
		local shown = true
		for i = 2, #given do
			local value = ARDOUR.LuaAPI.get_processor_param (processor, parameter_index (processor, given[i].label), true)
			shown = shown and math.abs (value - tonumber (given[i].value)) < 0.00005
		end
		if shown then break end
		ARDOUR.LuaAPI.usleep (100000)
	end
elseif mode == "automate" or mode == "fixed" then
	local shimmer = parameter_index (processor, "shimmer")
	local port = processor:to_insert ():plugin (0):nth_parameter (shimmer, true)
	local control = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, port), false)
	assert (not control:isnil (), "the shimmer has no automation control")
	local list = ARDOUR.LuaAPI.plugin_automation (processor, shimmer)
	list:clear_list ()
	if mode == "automate" then
		local step = tonumber (settings ()[1].value)
		-- A step, not a ramp: the list holds its value until the next point.
		list:set_interpolation (Evoral.InterpolationStyle.Discrete)
		list:add (Temporal.timepos_t (0), 0, false, false)
		list:add (Temporal.timepos_t (step), 1, false, false)
		control:set_automation_state (ARDOUR.AutoState.Play)
	else
		control:set_automation_state (ARDOUR.AutoState.Off)
		ARDOUR.LuaAPI.set_processor_param (processor, shimmer, 0)
	end
	ARDOUR.LuaAPI.usleep (200000)
end

print (string.format ("range %d %d", session:current_start_sample (), session:current_end_sample ()))
print_values (processor)
session:save_state ("", false, false, false, false, false)
close_session ()
