-- wrk: lookups (/findSubmit.asp) and filings (/Internet.asp) of favourites, at full
-- speed or paced to a fixed rate, writing the title of every acknowledged filing to
-- a file per thread so that the run can check afterwards that each one was stored.
--
--   wrk -t T -c C -d D -s mix.lua URL -- DIR KIND RATE T
--     DIR   folder for the files "acked-N" (one title a line)
--     KIND  "mix" (nine lookups to one filing), "lookup" or "filing"
--     RATE  requests per second of this wrk process (0: as fast as it goes)
--     T     the -t value again (the pace is kept per thread)
local ffi = require("ffi")
ffi.cdef [[
  typedef struct { long tv_sec; long tv_nsec; } lz_timespec;
  int clock_gettime(int clock, lz_timespec *ts);
]]
local ts = ffi.new("lz_timespec")
local function now_ms()
  ffi.C.clock_gettime(1, ts) -- CLOCK_MONOTONIC
  return tonumber(ts.tv_sec) * 1000 + tonumber(ts.tv_nsec) / 1e6
end

local next_id = 0
function setup(thread)
  next_id = next_id + 1
  thread:set("thread_id", next_id)
end

local kind, interval, next_at, acked
local counter = 0
local host_header = nil

function init(args)
  local dir = args[1]
  kind = args[2] or "mix"
  local rate = tonumber(args[3] or "0")
  local threads = tonumber(args[4] or "1")
  if rate > 0 then
    interval = 1000 / (rate / threads)
  end
  acked = io.open(dir .. "/acked-" .. kind .. "-" .. thread_id, "a")
  acked:setvbuf("line")
end

-- The next request leaves at its place in the thread's schedule (never early once the
-- schedule is behind: then it leaves at once).
function delay()
  if not interval then
    return 0
  end
  local t = now_ms()
  if not next_at then
    next_at = t
  end
  next_at = next_at + interval
  local d = next_at - t
  if d < 0 then
    return 0
  end
  return d
end

function request()
  counter = counter + 1
  local filing = kind == "filing" or (kind == "mix" and counter % 10 == 0)
  if filing then
    local title = "m" .. thread_id .. "_" .. counter .. "_" .. kind
    return wrk.format("GET", "/Internet.asp?ss_Title=" .. title ..
      "&ss_Addr=http%3A%2F%2Fbench.example%2F" .. title .. "&ss_Class=%E7%A9%BA&ss_Check=benchfile&ss_Date=2024-05-01")
  end
  return wrk.format("GET", "/findSubmit.asp?strcheck=bench")
end

function response(status, headers, body)
  if status == 200 then
    local title = string.match(body, "bench%.example/(m[%w_]+)")
    if title and string.find(body, "已收藏：", 1, true) then
      acked:write(title, "\n")
    end
  end
end
