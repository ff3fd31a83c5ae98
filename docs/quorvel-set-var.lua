-- Quorvel variable store on Redis: writes one element and bumps its stamps in one
-- atomic step. Every writer (Quorvel itself, scripts, redis-cli users) must write
-- through this script so that panels notice the change.
--   redis-cli --eval quorvel-set-var.lua , ELEMENT TYPE [VALUE]
--   redis-cli EVAL "$(cat quorvel-set-var.lua)" 0 ELEMENT TYPE [VALUE]
-- Returns {time in ms since 1970 UTC, write counter, change sequence}.
local n = tonumber(ARGV[1])
local max = tonumber(redis.call('HGET', 'quorvel:meta', 'max'))
if not max then
  return redis.error_reply('ERR quorvel: store not initialised (run quorvel-vars init)')
end
if not n or n ~= math.floor(n) or n < 0 or n > max then
  return redis.error_reply('ERR quorvel: element number out of range 0..' .. max)
end
local t = ARGV[2]
if not t or t == '' then
  return redis.error_reply('ERR quorvel: missing type')
end
local key = 'quorvel:var:' .. string.format('%d', n)
local now = redis.call('TIME')
local ms = tonumber(now[1]) * 1000 + math.floor(tonumber(now[2]) / 1000)
local cnt = tonumber(redis.call('HGET', key, 'cnt') or '0') or 0
if ARGV[4] and tonumber(ARGV[4]) ~= cnt then
  return false
end
if cnt >= 2147483647 then cnt = -2147483648 else cnt = cnt + 1 end
local seq = redis.call('INCR', 'quorvel:seq')
redis.call('HSET', key, 'type', t, 'value', ARGV[3] or '',
           'ts', string.format('%d', ms), 'cnt', string.format('%d', cnt), 'chg', seq)
redis.call('ZADD', 'quorvel:changes', seq, n)
return {ms, cnt, seq}
