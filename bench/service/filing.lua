-- wrk: every request files a favourite of its own (title and address numbered per thread).
local counter = 0
local thread_id = 0
local next_id = 0

function setup(thread)
  next_id = next_id + 1
  thread:set("thread_id", next_id)
end

function request()
  counter = counter + 1
  local n = thread_id * 100000000 + counter
  return wrk.format("GET", "/Internet.asp?ss_Title=bench" .. n ..
    "&ss_Addr=http%3A%2F%2Fbench.example%2F" .. n .. "&ss_Class=%E7%A9%BA&ss_Check=bench&ss_Date=2024-05-01")
end
